// The server connection, the client registration and the port objects, called
// directly (the test thread enters COM as the client's worker does).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CZONRPort.h"
#include "CZONRServer.h"
#include "kora/com_error.h"
#include "kora/com_runtime.h"
#include "kora/win32_process.h"
#include "phoneserver_fixture.h"

namespace {

using namespace phoneserver_test;
using kora::com::HRESULT;

// Enters COM on the test thread before the tool starts and leaves it last, so direct calls from a
// test body count as calls from inside COM. The base TearDown, which checks for calls from
// outside, runs while COM is still entered.
class ComThread : public PhoneServerTest {
  protected:
    void SetUp() override {
        kora::com::CoInitializeEx(nullptr, kora::com::COINIT_MULTITHREADED);
        // Given in mixed case on purpose: the tests below expect the client to report and register
        // it as "bench7".
        kora::win32::SetComputerNameForTesting("Bench7");
        kora::win32::SetDebugOutputSink([this](std::string_view text) { debug.emplace_back(text); });
        PhoneServerTest::SetUp();
    }
    void TearDown() override {
        PhoneServerTest::TearDown();
        // The sink writes into this fixture's debug vector, so it is removed before the fixture is
        // destroyed.
        kora::win32::SetDebugOutputSink(nullptr);
        kora::win32::SetComputerNameForTesting("");
        kora::com::CoUninitialize();
    }
    std::vector<std::string> debug;
};

using ServerConnection = ComThread;
using PortObjects = ComThread;

TEST_F(ServerConnection, AClassThatIsNotRegisteredFailsTheConnect) {
    tool.SetClassRegistered(false);
    CZONRServer connection;
    EXPECT_EQ(connection.connect("XRAL"), kora::com::REGDB_E_CLASSNOTREG);
    EXPECT_EQ(connection.GetServer(), nullptr);
    // A failed connect leaves the object as if it had never been connected, so disconnect has
    // nothing to undo and answers E_POINTER. The tool has seen no call at all by then.
    EXPECT_EQ(connection.disconnect(), kora::com::E_POINTER) << "a never-connected object";
    EXPECT_TRUE(tool.Calls().empty());
}

TEST_F(ServerConnection, ConnectRegistersAndAdvisesAndDisconnectUndoesBoth) {
    CZONRServer connection;
    ASSERT_EQ(connection.connect("XRAL"), kora::com::S_OK);
    EXPECT_EQ(tool.LiveRegistrations(), 1);
    EXPECT_EQ(tool.RegistrationsByMachine(), (std::map<std::string, int>{{"bench7", 1}}));
    EXPECT_EQ(tool.ServerEventSinks(), 1u);
    EXPECT_NE(connection.AdviseCookie(), 0u);
    EXPECT_EQ(connection.disconnect(), kora::com::S_OK);
    EXPECT_EQ(tool.LiveRegistrations(), 0);
    EXPECT_EQ(tool.ServerEventSinks(), 0u);
    EXPECT_EQ(connection.GetServer(), nullptr);
}

TEST_F(ServerConnection, ServerEventWaitsTimeOutWithoutTheirEvent) {
    CZONRServer connection;
    ASSERT_EQ(connection.connect("XRAL"), kora::com::S_OK);
    std::int32_t result = 0;
    connection.waitServerEvent(0, result);
    // 258 is the answer for a wait that ran out and 0 the answer for an event that came. The limit
    // is 0 throughout, so a wait reports only what has already happened.
    EXPECT_EQ(result, 258) << "nothing was armed";
    connection.armServerEvent(3, 5);
    // Shares just its first number with the armed pair 3 and 5, so it must not satisfy the wait;
    // both numbers have to match. FlushEvents comes before each wait because a wait with limit 0
    // gives a late event no time to arrive.
    tool.FireServerEvent(3, 6);
    tool.FlushEvents();
    connection.waitServerEvent(0, result);
    EXPECT_EQ(result, 258);
    tool.FireServerEvent(3, 5);
    tool.FlushEvents();
    connection.waitServerEvent(0, result);
    EXPECT_EQ(result, 0);
    connection.disconnect();
}

TEST_F(ServerConnection, RegistrationWithoutTheToolWindowWaitsForTheNextRegister) {
    tool.SetWindowPresent(false);
    CClientRegisterHelper helper("XRAL");
    EXPECT_EQ(helper.Register(nullptr), 0);
    EXPECT_TRUE(tool.Calls().empty()) << "no COM call without the tool's window";
    // An entry pairs the number of registrations with the client handle, and 0xFFFF stands for no
    // handle yet. Register still answers 0 and counts itself, although the tool was not asked.
    EXPECT_EQ(helper.Entry("bench7"), (std::pair<std::int32_t, std::uint16_t>{1, 0xFFFF}));
    tool.SetWindowPresent(true);
    EXPECT_EQ(helper.Register("BENCH7"), 0) << "names compare in any letter case";
    // The second Register raises the count to 2 and also makes up for the missing registration,
    // since the window is there now. The tool ends up with one live registration, not two.
    EXPECT_EQ(helper.Entry("bench7").first, 2);
    EXPECT_NE(helper.Entry("bench7").second, 0xFFFF);
    EXPECT_EQ(tool.LiveRegistrations(), 1);
}

TEST_F(ServerConnection, TheUncFormOfTheComputerNameIsThisComputer) {
    tool.SetWindowPresent(false);
    CClientRegisterHelper helper("XRAL");
    // Starts at 7 so that the 0xFFFF checked below must have been written by the call.
    std::uint16_t handle = 7;
    EXPECT_EQ(helper.RegisterToggle("\\\\BENCH7", true, handle), 0);
    EXPECT_EQ(handle, 0xFFFF);
    EXPECT_TRUE(tool.Calls().empty()) << "taken for this computer, whose tool is not running";
}

TEST_F(ServerConnection, RegistrationsAreCountedPerName) {
    CClientRegisterHelper helper("XRAL");
    // With a count of 0 there is nothing to take back. From here the count goes 1, 2, 1, 0, and
    // the tool is called only on the steps from 0 to 1 and from 1 to 0.
    EXPECT_EQ(helper.UnRegister(nullptr), kora::com::E_FAIL) << "never registered";
    helper.Register(nullptr);
    helper.Register("bench7");
    EXPECT_EQ(tool.CallCount(Method::RegisterClient), 1u);
    EXPECT_EQ(helper.UnRegister(nullptr), 0);
    EXPECT_EQ(tool.CallCount(Method::UnregisterClient), 0u);
    EXPECT_EQ(helper.UnRegister(nullptr), 0);
    EXPECT_EQ(tool.CallCount(Method::UnregisterClient), 1u);
    EXPECT_EQ(tool.LiveRegistrations(), 0);
    // The order shows how far each call gets: the refused UnRegister is not followed by a
    // RegisterToggle line, while the first Register is.
    const std::vector<std::string> expected = {
        "CClientRegisterHelper::CClientRegisterHelper\n", "CClientRegisterHelper::UnRegister\n",
        "CClientRegisterHelper::Register\n", "CClientRegisterHelper::RegisterToggle\n",
        "CClientRegisterHelper::Register\n"};
    // Must stop the test when there are fewer than five lines, because the next line reads up to
    // begin() + 5.
    ASSERT_GE(debug.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(debug.begin(), debug.begin() + 5), expected);
}

TEST_F(ServerConnection, NamesOfAnUnnamedClient) {
    CClientRegisterHelper unnamed("");
    EXPECT_EQ(unnamed.ClientName(), "Unknown Client Name");
    EXPECT_EQ(unnamed.MachineName(), "bench7");
    unnamed.Register(nullptr);
    EXPECT_EQ(tool.RegisteredClientNames(), std::vector<std::string>{"Unknown Client Name"});
    unnamed.UnRegister(nullptr);
}

TEST_F(ServerConnection, AFailedRegistrationFailsTheConnectWithItsCode) {
    tool.FailNext(Method::RegisterClient, kora::com::E_ACCESSDENIED);
    CZONRServer connection;
    // The tool's own code comes back from connect unchanged. The test then cleans up with discard
    // instead of disconnect and checks that no event sink is left at the tool.
    EXPECT_EQ(connection.connect("XRAL"), kora::com::E_ACCESSDENIED);
    connection.discard();
    EXPECT_EQ(tool.ServerEventSinks(), 0u);
}

TEST_F(PortObjects, SelectingAndPortControl) {
    CZONRServer connection;
    ASSERT_EQ(connection.connect("XRAL"), kora::com::S_OK);
    MorvelServerLib::IMorvelServer* server = connection.GetServer();
    CZONRPort port;
    bool flag = false;
    const std::string noPhone = "No phone found on this port";
    // Each of these needs a selected port. Before the first selectPort they raise
    // CZONRPortException, whereas a COM failure on a selected port, tested at the end, only
    // answers false.
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { port.getPort(); }, [&] { port.getAutoPortReopen(flag); },
             [&] { port.setAutoPortReopen(true); }, [&] { port.suspendPort(); }}) {
        try {
            call();
            ADD_FAILURE() << "nothing raised";
        } catch (const CZONRPort::CZONRPortException& error) {
            EXPECT_EQ(error.what(), noPhone);
        }
    }
    EXPECT_FALSE(port.selectPort(9, server)) << "a port the tool does not know";
    // Clears the calls made for port 9, so the count of 1 below belongs to the first of the two
    // selections of port 5 alone.
    tool.ClearCalls();
    EXPECT_TRUE(port.selectPort(5, server));
    EXPECT_TRUE(port.selectPort(5, server));
    EXPECT_EQ(tool.CallCount(Method::GetPortList), 1u) << "the current number asks nothing";
    EXPECT_TRUE(port.setAutoPortReopen(true));
    EXPECT_TRUE(port.getAutoPortReopen(flag));
    EXPECT_TRUE(flag);
    tool.FailNext(Method::GetControlObject, kora::com::E_FAIL);
    EXPECT_FALSE(port.suspendPort()) << "a COM failure answers false";
    // The test gives back the pointer it got from GetServer before it disconnects.
    server->Release();
    connection.disconnect();
}

TEST_F(PortObjects, DiagnosticChannelChecksThePhoneBeforeEachPacket) {
    CZONRServer connection;
    ASSERT_EQ(connection.connect("XRAL"), kora::com::S_OK);
    MorvelServerLib::IMorvelServer* server = connection.GetServer();
    CZONRPort port;
    ASSERT_TRUE(port.selectPort(5, server));
    CZONRDiag diag;
    std::uint8_t response[64];
    std::uint16_t length = 64;
    const std::uint8_t request = 0x7B;
    // Turns a raised _com_error into its code and a normal return into S_OK, so that both outcomes
    // can be compared in one line.
    auto codeOf = [](const std::function<void()>& call) -> HRESULT {
        try {
            call();
        } catch (const kora::com::_com_error& error) {
            return error.Error();
        }
        return kora::com::S_OK;
    };
    // Nothing is attached yet, so the channel raises E_POINTER instead of using a missing port.
    EXPECT_EQ(codeOf([&] { diag.sendSync(1, &request, &length, response, 100); }), kora::com::E_POINTER);
    MorvelSerialPortLib::IMorvelPort* object = port.getPort();
    diag.attach(object, nullptr);
    object->Release();
    // Mode 6 is refused before anything is sent, which the SendSync count of 0 confirms. Mode 3,
    // set further down, lets packets through.
    tool.SetPortMode(5, 6);
    EXPECT_EQ(codeOf([&] { diag.sendSync(1, &request, &length, response, 100); }), ZONR_E_BAD_PHONE_MODE);
    EXPECT_EQ(tool.CallCount(Method::SendSync), 0u);
    tool.SetPortMode(5, 3);
    // One byte short of the 56 that the buffer holds, so the version request fails with E_FAIL.
    tool.SetVersionReplyLength(55);
    std::uint8_t version[56];
    EXPECT_EQ(codeOf([&] { diag.getDiagVerno(version); }), kora::com::E_FAIL);
    tool.SetVersionReplyLength(0);
    const std::uint8_t three[3] = {1, 2, 3};
    // The length goes in by address and may come back changed, so it is set to the buffer's size
    // again before the next request.
    length = 64;
    diag.sendTmob(3, three, &length, response);
    // sendTmob puts the byte 59 in front of the caller's data, so a request of 3 bytes reaches the
    // phone as 4.
    EXPECT_EQ(tool.LastRequest(5), (std::vector<std::uint8_t>{59, 1, 2, 3}));
    diag.offline();
    diag.reset();
    // offline sets mode 4 and reset sets mode 5; the list also proves that they reach the phone in
    // the order called.
    EXPECT_EQ(tool.ModesSet(5), (std::vector<std::int32_t>{4, 5}));
    diag.close();
    server->Release();
    connection.disconnect();
}

}  // namespace
