// The phone-server client against the fake tool: the calling pattern and its
// texts, initialization and its failures, connecting with and without a
// time-out, listings, diagnostic requests, NV items, resets, listeners and
// the event subscription, port control, server events and teardown.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CZONRPort.h"
#include "ZonrServer.h"
#include "kora/com_error.h"
#include "kora/win32_process.h"
#include "kora/win32_time.h"
#include "phoneserver_fixture.h"

namespace {

using namespace phoneserver_test;
using kora::com::_com_error;
using kora::com::HRESULT;
using kora::com::MakeHResult;

// The text table below renders this code as "Timeout waiting for response". The diagnostic and NV
// tests inject it to stand for a request that gets no reply.
constexpr HRESULT kTimeout = MakeHResult(0x80042005u);

// Builds the whole expected message from the bare method name, so ConnectText("send") begins
// "ZonrServer::send - ZonrServer::connect must be called". Both overloads of reset share one text
// this way.
std::string ConnectText(const std::string& operation) {
    return "ZonrServer::" + operation +
           " - ZonrServer::connect must be called before calling this member function.";
}

// Runs the call and returns the text it raised. Only ZonrServer::Exception is caught; any other
// exception type passes through and fails the test. A call that returns normally yields a marker
// that equals no real error text, so a comparison with an expected text still fails visibly.
template <class Call>
std::string RaisedText(Call&& call) {
    try {
        call();
    } catch (const ZonrServer::Exception& error) {
        return error.what();
    }
    return "(nothing raised)";
}

using ZonrServerTest = PhoneServerTest;

// The server is built but never connected, so each operation has to refuse on its own state. None
// of them may get as far as the tool.
TEST_F(ZonrServerTest, OperationsNeedingAConnectionRaiseTheirTextWithoutContactingTheTool) {
    ZonrServer server("XRAL");
    std::uint8_t buffer[256] = {};
    std::uint16_t length = 256;
    std::uint16_t status = 0;
    std::int32_t value = 0;
    PacketListener listener;
    // Each name is the one the message must carry, paired with a call that triggers it. The name
    // reset stands twice because both overloads are covered.
    const std::vector<std::pair<std::string, std::function<void()>>> operations = {
        {"sendSync", [&] { server.sendSync(1, buffer, &length, buffer, 100); }},
        {"send", [&] { server.send(1, buffer); }},
        {"offline", [&] { server.offline(); }},
        {"reset", [&] { server.reset(0); }},
        {"reset", [&] { server.reset(0, 0); }},
        {"lock", [&] { server.lock(); }},
        {"unlock", [&] { server.unlock(); }},
        {"detectBadPhoneMode", [&] { server.detectBadPhoneMode(); }},
        {"sendSpc", [&] { server.sendSpc("000000"); }},
        {"getDiagVerno", [&] { server.getDiagVerno(buffer); }},
        {"isInLoamerMode", [&] { server.isInLoamerMode(); }},
        {"getLastServerEvent", [&] { server.getLastServerEvent(&value); }},
        {"sendTmob", [&] { server.sendTmob(1, buffer, &length, buffer); }},
        {"readNv", [&] { server.readNv(0, buffer, &status, 0); }},
        {"writeNv", [&] { server.writeNv(0, buffer, &status); }},
        {"addEventListener", [&] { server.addEventListener(&listener, nullptr); }},
        {"removeEventListener", [&] { server.removeEventListener(&listener); }},
    };
    for (const auto& [name, call] : operations) {
        SCOPED_TRACE(name);
        EXPECT_EQ(RaisedText(call), ConnectText(name));
    }
    // Checked once after the loop: a single contact by any of the operations above would leave an
    // entry here.
    EXPECT_TRUE(tool.Calls().empty());
    EXPECT_FALSE(server.armServerEvent(1)) << "no server connection before the first initialization";
}

// The same object goes through a failed and then a successful connect, so a failed initialization
// must leave it in a state from which it can start over.
TEST_F(ZonrServerTest, AToolThatIsNotRunningFailsTheConnectAndALaterConnectTriesAgain) {
    tool.Stop();
    ZonrServer server("XRAL");
    // Without a time-out argument, connect reports failure by raising, and the text names
    // initialize, the step that failed, rather than connect.
    EXPECT_EQ(RaisedText([&] { server.connect("COM5"); }),
              "ZonrServer::initialize - Unable to attach to the ZONR server.");
    EXPECT_FALSE(server.IsInitialized());
    tool.Start();
    EXPECT_TRUE(server.connect("COM5", 0));
    EXPECT_TRUE(server.IsConnected());
    // Exactly one registration, under the name given to the constructor: the failed attempt added
    // none of its own.
    EXPECT_EQ(tool.LiveRegistrations(), 1);
    EXPECT_EQ(tool.RegisteredClientNames(), std::vector<std::string>{"XRAL"});
}

// Creating the agent fails after the server connection is already up, which makes this a test of
// rollback. Each case then connects the same object again and finally destroys it.
TEST_F(ZonrServerTest, AFailedInitializationUndoesTheConnectionBeforeTheNextAttempt) {
    struct Case {
        HRESULT hr;
        std::string text;
    };
    // The two codes take different routes to a text: E_FAIL becomes a message about the port,
    // while another code gets the initialize prefix and its system text.
    const Case cases[] = {
        // E_FAIL's system text is "Unspecified error".
        {kora::com::E_FAIL, "COM5 is an invalid COM port.  Please choose a different COM port."},
        {kora::com::E_ACCESSDENIED,
         std::string("ZonrServer::initialize - ") + _com_error(kora::com::E_ACCESSDENIED).ErrorMessage()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        {
            ZonrServer server("XRAL");
            // The injected failure hits one CreateAgent call only, so the second connect below
            // succeeds without any clean-up of the fake.
            tool.FailNext(Method::CreateAgent, c.hr);
            EXPECT_EQ(RaisedText([&] { server.connect("COM5"); }), c.text);
            // The server connection had registered and advised: both are undone.
            EXPECT_EQ(tool.LiveRegistrations(), 0);
            EXPECT_EQ(tool.ServerEventSinks(), 0u);
            server.connect("COM5");
            EXPECT_TRUE(server.IsConnected());
            // One registration and one sink after the retry, not two, show that the first
            // attempt's were not left beside the new ones.
            EXPECT_EQ(tool.LiveRegistrations(), 1);
            EXPECT_EQ(tool.ServerEventSinks(), 1u);
        }
        EXPECT_EQ(tool.LiveRegistrations(), 0);
        EXPECT_EQ(tool.ServerEventSinks(), 0u);
        EXPECT_EQ(tool.LiveAgents(), 0);
    }
}

// Uses plain TEST without the fixture, because comErrorText is static and works from the error
// object alone.
TEST(ZonrServerErrors, ComErrorTextByCode) {
    const struct {
        std::uint32_t hr;
        const char* text;
    } listed[] = {
        {0x80042001, "Packet size is > 256"},
        {0x80042002, "Serial framing error"},
        {0x80042003, "Serial CRC error"},
        {0x80042004, "Serial write failure"},
        {0x80042005, "Timeout waiting for response"},
        {0x80042006, "Zero timeout specified for synchronous send; no response available"},
        {0x80042007, "Invalid baud rate specified"},
        {0x80042008, "Bad response from phone (DM packet commands 19-24)"},
        {0x80042009, "A command can not be issued as the phone is in different mode"},
        {0x8004200A, "A command can not be issued as the phone is not present."},
        {0x80042014, "Phone is locked for exclusive use"},
        {0x80042015, "Unlock attempt by user other than locker"},
        {0x80042016, "Timeout waiting for response"},
    };
    // Listed codes give their bare text, with no code, source or description. Two of them,
    // 0x80042005 and 0x80042016, share one text, so the text does not identify the code.
    for (const auto& entry : listed)
        EXPECT_EQ(ZonrServer::comErrorText(_com_error(MakeHResult(entry.hr))), entry.text)
            << std::hex << entry.hr;

    // Taken from the error class so that the layouts below can be composed from it; the last check
    // of this test pins its actual wording.
    const std::string unspecified = _com_error(kora::com::E_FAIL).ErrorMessage();
    // A code outside the list gets the five-line layout: the code in lower-case hex without 0x,
    // its system meaning, then source and description. "None provided!" fills in for either of the
    // last two when the error has none. The \a characters belong to the text and must match too.
    const struct {
        _com_error error;
        std::string text;
    } fiveLines[] = {
        {_com_error(MakeHResult(0x8004200Bu)),
         std::string("Error\n\a\tCode = 8004200b\n\a\tCode meaning = ") +
             _com_error(MakeHResult(0x8004200Bu)).ErrorMessage() +
             "\n\a\tSource = None provided!\n\a\tDescription = None provided!"},
        {_com_error(kora::com::E_FAIL),
         "Error\n\a\tCode = 80004005\n\a\tCode meaning = " + unspecified +
             "\n\a\tSource = None provided!\n\a\tDescription = None provided!"},
        {_com_error(kora::com::E_FAIL, "Port", "The port is gone"),
         "Error\n\a\tCode = 80004005\n\a\tCode meaning = " + unspecified +
             "\n\a\tSource = Port\n\a\tDescription = The port is gone"},
    };
    for (const auto& entry : fiveLines)
        EXPECT_EQ(ZonrServer::comErrorText(entry.error), entry.text);
    EXPECT_EQ(unspecified, "Unspecified error");
}

// Follows source and description from the tool's failure through the server into the raised text,
// using a code outside the short list because only the five-line layout shows them.
TEST_F(ZonrServerTest, AToolFailureCarriesItsSourceAndDescriptionIntoTheText) {
    ZonrServer server("XRAL");
    server.connect("COM5");
    tool.FailNext(Method::SendSync, MakeHResult(0x8004200Bu), 1, "Diag", "The link dropped");
    std::uint8_t request = 0;
    std::uint8_t response[64];
    std::uint16_t length = 64;
    const std::string text = RaisedText([&] { server.sendSync(1, &request, &length, response, 100); });
    // rfind with position 0 tests for a prefix. The text names sendSyncImpl, although the caller
    // used sendSync.
    EXPECT_EQ(text.rfind("ZonrServer::sendSyncImpl - Error\n\a\tCode = 8004200b\n", 0), 0u) << text;
    EXPECT_NE(text.find("\n\a\tSource = Diag\n\a\tDescription = The link dropped"), std::string::npos)
        << text;
    // The next call works again: the error was consumed.
    server.sendSync(1, &request, &length, response, 100);
}

// With a time-out argument, connect answers true or false for whether the phone turned up, instead
// of raising. The clock is a manual one that nobody here advances by hand, so the time measured
// below must come from the waiting code itself.
TEST_F(ZonrServerTest, TimedConnectPollsUntilThePhoneIsListedOrTheTimeOutPasses) {
    kora::win32::ManualClock clock;
    {
        SCOPED_TRACE("time-out 0 polls exactly once");
        tool.RemovePhone(5);
        ZonrServer server("XRAL");
        EXPECT_FALSE(server.connect("COM5", 0));
        // One poll is both the least and the most allowed: a time-out of 0 still looks once, but
        // does not look again.
        EXPECT_EQ(tool.CallCount(Method::GetPortNumbers), 1u);
        EXPECT_FALSE(server.IsConnected());
        tool.SetPhone(5, FakePhone{});
        EXPECT_TRUE(server.connect("COM5", 0));
        EXPECT_TRUE(server.IsConnected());
    }
    {
        // 65535 names no port of its own and falls back on the name the object remembers. A fresh
        // object remembers an empty name, which no listed entry has, so the wait runs out even
        // though COM5 has a phone.
        SCOPED_TRACE("65535 on a fresh object waits for an entry with an empty port name");
        tool.ClearCalls();
        ZonrServer server("XRAL");
        const DWORD start = GetTickCount();
        EXPECT_FALSE(server.connect(65535, 100));
        // Giving up early would be an error too, so the elapsed ticks must reach the full 100.
        EXPECT_GE(TickDiff(GetTickCount(), start), 100u);
        EXPECT_GT(tool.CallCount(Method::GetPortNumbers), 1u);
        EXPECT_FALSE(server.IsConnected());
        SCOPED_TRACE("after a connect to COM5 it waits for COM5 again");
        // This connect stores COM5 as the remembered name, which the following call with 65535
        // then finds in the listing.
        EXPECT_TRUE(server.connect(5, 100));
        EXPECT_TRUE(server.connect(65535, 100));
        EXPECT_EQ(server.PortName(), "COM5");
    }
    {
        SCOPED_TRACE("65535 both ways: a phone that never comes times out");
        ZonrServer server("XRAL");
        EXPECT_TRUE(server.connect(5, 0));
        // Hides the phone from the listing after the object has remembered COM5, so the wait has a
        // real name to look for and still runs out.
        tool.SetListed(5, false);
        EXPECT_FALSE(server.connect(65535, 300));
        tool.SetListed(5, true);
    }
}

// Connecting while already connected takes the path that changes the port. Success moves the
// connection to the new port; failure leaves no connection at all rather than falling back on the
// old one.
TEST_F(ZonrServerTest, ConnectingAnotherPortChangesItAndAFailedChangeDropsTheConnection) {
    tool.AddPort(8);
    tool.SetPhone(8, FakePhone{});
    ZonrServer server("XRAL");
    server.connect("COM5");
    server.connect("COM8");
    EXPECT_TRUE(server.IsConnected());
    EXPECT_EQ(server.PortName(), "COM8");

    struct Case {
        const char* port;
        std::string text;
    };
    // COM9 is well formed but has no phone, so the change itself fails. COMX has no port number,
    // so it is refused as a name and gets the text without a method prefix.
    const Case cases[] = {
        {"COM9", "ZonrServer::changeComPortImpl - No phone found on this port"},
        {"COMX", "COMX is an invalid COM port.  Please choose a different COM port."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        // The previous case ended with the connection dropped, so each case starts by connecting
        // COM5 anew.
        server.connect("COM5");
        ASSERT_TRUE(server.IsConnected());
        EXPECT_EQ(RaisedText([&] { server.connect(c.port); }), c.text);
        EXPECT_FALSE(server.IsConnected());
        std::uint8_t byte = 0;
        // The dropped state also shows in use: an operation now refuses exactly as on an object
        // that was never connected.
        EXPECT_EQ(RaisedText([&] { server.send(1, &byte); }), ConnectText("send"));
    }
}

// Two listings are compared on the same data. The port listing depends on the port state alone,
// while the phone listing also looks at the phone's record. No connect comes first: a listing
// works on an unconnected object.
TEST_F(ZonrServerTest, ListingsFollowPortStatesAndPhoneRecords) {
    struct Case {
        const char* name;
        std::int32_t state;
        FakePhone phone;
        bool inPorts;
        bool inPhones;
    };
    // The one record that is left out of the phone listing on an active port: mode 5 with flag and
    // value both 0. The two copies below change one field each, so each shows that its field alone
    // is enough to bring the phone back.
    FakePhone idle;
    idle.recordMode = 5;
    FakePhone flagged = idle;
    flagged.flag = 1;
    FakePhone counted = idle;
    counted.value = 1;
    const Case cases[] = {
        {"active port, phone in mode 4", 2, FakePhone{}, true, true},
        {"mode 5, flag 0, value 0", 2, idle, true, false},
        {"flag set", 2, flagged, true, true},
        {"value above 0", 2, counted, true, true},
        {"port not active", 1, FakePhone{}, false, false},
    };
    ZonrServer server("XRAL-PortInfo");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tool.SetPortState(5, c.state);
        tool.SetPhone(5, c.phone);
        const std::vector<std::string> ports = server.getActiveComPorts();
        // Together with the next check this allows two outcomes only: exactly COM5 or an empty
        // list. Any other content fails one of the two.
        EXPECT_EQ(ports == std::vector<std::string>{"COM5"}, c.inPorts);
        EXPECT_EQ(ports.empty(), !c.inPorts);
        const std::vector<ActivePhoneEntry> phones = server.waitForActivePhone();
        // An ASSERT, because the checks below index the first entry and must not run on an empty
        // list.
        ASSERT_EQ(phones.size(), c.inPhones ? 1u : 0u);
        if (c.inPhones) {
            EXPECT_EQ(phones[0].portName, "COM5");
            EXPECT_EQ(phones[0].phoneText1, c.phone.text1);
            EXPECT_EQ(phones[0].phoneText3, c.phone.text3);
        }
    }
    // The loop has listed phones several times by now, so a text kept from any single record would
    // leave the count above 0.
    EXPECT_EQ(kora::com::LiveBstrCount(), 0) << "record texts are freed";
}

// Each case arranges one fault, makes one call and compares the text. The faults are then taken
// back so that the next case meets only its own.
TEST_F(ZonrServerTest, DiagnosticChannelFaults) {
    ZonrServer server("XRAL");
    server.connect("COM5");
    std::uint8_t version[56];
    std::uint8_t request = 0x7B;
    std::uint8_t response[64];
    std::uint16_t length = 64;
    const std::string badMode = std::string("ZonrServer::sendSyncImpl - ") +
                                ZonrServer::comErrorText(_com_error(ZONR_E_BAD_PHONE_MODE));
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> call;
        std::string text;
    };
    const Case cases[] = {
        {"mode 6 refuses before any packet", [&] { tool.SetPortMode(5, 6); },
         [&] { server.sendSync(1, &request, &length, response, 100); }, badMode},
        {"mode 2 likewise", [&] { tool.SetPortMode(5, 2); },
         [&] { server.sendSync(1, &request, &length, response, 100); }, badMode},
        {"status other than 5", [&] { tool.SetPhoneStatus(5, 4); },
         [&] { server.sendSync(1, &request, &length, response, 100); },
         "ZonrServer::sendSyncImpl - A command can not be issued as the phone is not present."},
        {"a version reply of 55 bytes", [&] { tool.SetVersionReplyLength(55); },
         [&] { server.getDiagVerno(version); },
         "ZonrServer::getDiagVernoImpl - " + ZonrServer::comErrorText(_com_error(kora::com::E_FAIL))},
        {"a reply that never comes", [&] { tool.FailNext(Method::SendSync, kTimeout); },
         [&] {
             server.send(1, &request);
             server.sendSync(1, &request, &length, response, 100);
         },
         "ZonrServer::sendSyncImpl - Timeout waiting for response"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tool.ClearCalls();
        c.arrange();
        EXPECT_EQ(RaisedText(c.call), c.text);
        // The case name selects this check: for names starting with "mode" or "status" the refusal
        // must come before any synchronous send. A new case that is to be refused up front needs a
        // name with one of these beginnings, or the check is skipped.
        if (std::string(c.name).rfind("mode", 0) == 0 || std::string(c.name).rfind("status", 0) == 0) {
            EXPECT_EQ(tool.CallCount(Method::SendSync), 0u);
        }
        // ClearFaults is followed by setting mode 3 and status 5 by hand, the values under which
        // the channel accepts requests. The cases after the refusals rely on them.
        tool.ClearFaults();
        tool.SetPortMode(5, 3);
        tool.SetPhoneStatus(5, 5);
    }
    // Mode 12 is the value that makes isInLoamerMode answer true; mode 3, set next, makes it false
    // again.
    tool.SetPortMode(5, 12);
    EXPECT_TRUE(server.isInLoamerMode());
    tool.SetPortMode(5, 3);
    EXPECT_FALSE(server.isInLoamerMode());
    // The accepting side of the length limit: 55 bytes raised an error above, while 56 bytes, the
    // size of the caller's buffer, are taken.
    handset->SetVersionPadding(1);  // a version answer of 56 bytes
    server.getDiagVerno(version);
    EXPECT_EQ(version[0], 0);
    // The text starts after the leading byte and is compared over 11 characters, the length of
    // "Jan 02 2024", so no terminator is needed.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(version + 1), 11), "Jan 02 2024");
}

TEST_F(ZonrServerTest, TestModePacketGoesOutWithItsPrefix) {
    ZonrServer server("XRAL");
    server.connect("COM5");
    const std::uint8_t request[3] = {0x7B, 0x01, 0x02};
    std::uint8_t response[64] = {};
    std::uint16_t length = 64;
    server.sendTmob(3, request, &length, response);
    // The caller's 3 bytes leave as 4: sendTmob puts 59 in front itself, so callers must not
    // include it.
    EXPECT_EQ(tool.LastRequest(5), (std::vector<std::uint8_t>{59, 0x7B, 0x01, 0x02}));
    // The simulator has no test-mode answer: it refuses the request whole.
    EXPECT_EQ(length, 5);
    EXPECT_EQ(response[1], 59);
}

// A read sends command 38 and a write command 39. An answer that is too short or belongs to
// another command is not raised but reported as status 4, with the caller's data left alone.
TEST_F(ZonrServerTest, NvItemsTakeOnlyAWholeAnswerToTheirOwnCommand) {
    ZonrServer server("XRAL");
    server.connect("COM5");
    std::uint8_t data[128];
    // The fill pattern and the odd starting status make untouched output recognizable: a value
    // still at 0xEE or 99 was never written.
    std::memset(data, 0xEE, sizeof data);
    std::uint16_t status = 99;
    handset->SetEsn(0x12345678);
    server.readNv(0, data, &status, 0);
    // The packet has 133 bytes. The data starts at index 3, as the write below shows, so 3 + 128 =
    // 131 leaves two bytes after it. For item 0 everything behind the command byte is zero.
    std::vector<std::uint8_t> expected(133, 0);
    expected[0] = 38;
    EXPECT_EQ(tool.LastRequest(5), expected) << "the request is zero past the item number";
    EXPECT_EQ(status, 0);
    // The value is stored low byte first: 0x12345678 becomes 78 56 34 12, so index 0 holds 0x78
    // and index 3 holds 0x12.
    EXPECT_EQ(data[0], 0x78);
    EXPECT_EQ(data[3], 0x12);

    std::uint8_t written[128] = {1, 2, 3};
    server.writeNv(77, written, &status);
    EXPECT_EQ(tool.LastRequest(5)[0], 39);
    EXPECT_EQ(tool.LastRequest(5)[1], 77);
    EXPECT_EQ(tool.LastRequest(5)[3], 1);

    struct Case {
        const char* name;
        kora::sim::Bytes answer;
    };
    // Each answer breaks one condition and meets the other: the first has the right command, 38,
    // but only 4 bytes; the second has the full 133 bytes but starts with 0x13.
    const Case cases[] = {
        {"a short answer", kora::sim::Bytes{38, 0, 0, 1}},
        {"another command's answer", kora::sim::Bytes(133, 0x13)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        handset->AddResponder(
            c.name,
            [answer = c.answer](const kora::sim::Bytes& request,
                                HandsetModel&) -> std::optional<std::vector<kora::sim::OutPacket>> {
                // Returning nullopt declines the request, so this responder speaks for NV reads
                // only.
                if (request.empty() || request[0] != 38)
                    return std::nullopt;
                kora::sim::OutPacket packet;
                packet.payload = answer;
                return std::vector<kora::sim::OutPacket>{packet};
            });
        std::memset(data, 0xEE, sizeof data);
        // Set to 0, the value of a good read, so that the 4 expected below must have been written
        // by this call.
        status = 0;
        server.readNv(1, data, &status, 0);
        EXPECT_EQ(status, 4);
        EXPECT_EQ(data[0], 0xEE) << "nothing copied";
    }
    tool.FailNext(Method::SendSync, kTimeout);
    status = 0;
    EXPECT_EQ(RaisedText([&] { server.readNv(0, data, &status, 0); }),
              "ZonrServer::sendSyncImpl - Timeout waiting for response");
    // Unlike a bad answer, a failed send does raise, but the status is set to 4 before the
    // exception leaves. A caller that catches it can still rely on the status.
    EXPECT_EQ(status, 4);
    // The lock was given back whole: another thread can use the object.
    std::thread other([&] { server.readNv(0, data, &status, 0); });
    // The join returns only if the second thread could take the object's lock; a level still held
    // by this thread would keep the test waiting here.
    other.join();
}

// After the reset command the server polls the port listing, first for the phone to vanish and
// then for it to come back. Each half has its own time-out and its own error text.
TEST_F(ZonrServerTest, ResetWatchesThePhoneLeaveAndReturn) {
    kora::win32::ManualClock clock;
    struct Case {
        const char* name;
        // Both fields count polls of the listing, and -1 means that the change never happens. In
        // "leaves and returns", 2 polls until the phone is gone and 3 until it is back give the 5
        // polls expected.
        int goneAfter;
        int backAfter;
        std::function<void(ZonrServer&)> call;
        std::string text;  // empty: nothing raised
        int polls;         // -1: not checked
    };
    // With one argument, 0 skips the watching entirely. With two, a first value of 0 still makes
    // one poll but raises nothing, even though the phone does not come back; a second value of 0
    // does not silence the error about a phone that never left.
    const Case cases[] = {
        {"wait 0 only resets", -1, -1, [](ZonrServer& s) { s.reset(0); }, "", 0},
        {"never leaves", -1, -1, [](ZonrServer& s) { s.reset(5000); },
         "ZonrServer::reset - The phone never reset.", -1},
        {"leaves and never returns", 1, -1, [](ZonrServer& s) { s.reset(5000); },
         "ZonrServer::reset - The phone never recovered from the reset", -1},
        {"leaves and returns", 2, 3, [](ZonrServer& s) { s.reset(5000); }, "", 5},
        {"(0, 5000) makes one poll and judges nothing", 1, -1, [](ZonrServer& s) { s.reset(0, 5000); }, "",
         1},
        {"(5000, 5000) never recovered", 1, -1, [](ZonrServer& s) { s.reset(5000, 5000); },
         "ZonrServer::reset - The phone never recovered from the reset", -1},
        {"(5000, 0) never reset", -1, -1, [](ZonrServer& s) { s.reset(5000, 0); },
         "ZonrServer::reset - The phone never reset.", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tool.SetResetBehaviour(5, c.goneAfter, c.backAfter);
        ZonrServer server("XRAL");
        server.connect("COM5");
        // Connecting may poll the listing too, so the count starts afresh here and covers the
        // reset alone.
        tool.ClearCalls();
        const std::string text = RaisedText([&] { c.call(server); });
        EXPECT_EQ(text, c.text.empty() ? "(nothing raised)" : c.text);
        // The reset is carried out by setting mode 5 on the port. It must be the last mode set in
        // every case, including those that end in an error.
        EXPECT_EQ(tool.ModesSet(5).back(), 5);
        if (c.polls >= 0) {
            EXPECT_EQ(tool.CallCount(Method::GetPortNumbers), static_cast<std::size_t>(c.polls));
        }
        tool.SetResetBehaviour(5, -1, -1);
    }
}

// All listeners share one subscription to the tool. Its events are queued and handed out on
// another thread, so the test waits for counts instead of reading them straight after firing.
TEST_F(ZonrServerTest, ListenersGetConnectionEventsInTheOrderAdded) {
    ZonrServer server("XRAL");
    server.connect("COM5");
    PacketListener first;
    PacketListener twice;
    server.addEventListener(&first, nullptr);
    server.addEventListener(&twice, nullptr);
    server.addEventListener(&twice, nullptr);
    // The subscription is made after addEventListener has returned; an event fired before the sink
    // exists would reach nobody. Three registrations still make only one sink.
    ASSERT_TRUE(WaitFor([&] { return tool.ConnectionEventSinks() == 1u; }));
    tool.FireConnectionEvent(5, {0x79, 1, 2});
    tool.FireConnectionEvent(5, {});
    // Two events for two registrations of the same listener make 4 calls. Since first was added
    // earlier, it has both events by the time twice has its fourth.
    ASSERT_TRUE(WaitFor([&] { return twice.Count() == 4; }));
    EXPECT_EQ(first.Packets(), (std::vector<std::vector<std::uint8_t>>{{0x79, 1, 2}, {}}))
        << "an event of length 0 is queued like any other";
    server.removeEventListener(&twice);
    tool.FireConnectionEvent(5, {0x79});
    ASSERT_TRUE(WaitFor([&] { return first.Count() == 3; }));
    // One registration of twice remains after the removal, so the third event adds one call: 4 + 1
    // = 5.
    ASSERT_TRUE(WaitFor([&] { return twice.Count() == 5; }));
    // A surplus sixth call could arrive slightly later than the fifth, so the count is read again
    // after a short pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(twice.Count(), 5u) << "one removal removes one registration";
}

// Subscribing runs on the dispatcher's thread, where no caller could catch an exception. The error
// is therefore stored in the server and raised on the thread of the next operation.
TEST_F(ZonrServerTest, AFailedSubscriptionIsRaisedByTheNextOperationAndEventsStillArrive) {
    ZonrServer server("XRAL");
    server.connect("COM5");
    tool.FailNext(Method::Subscribe, kora::com::E_FAIL, 1, "Diag", "Refused");
    PacketListener listener;
    server.addEventListener(&listener, nullptr);
    // Waits for the attempt, not for a sink, because this subscription never produces one.
    ASSERT_TRUE(WaitFor([&] { return tool.CallCount(Method::Subscribe) == 1u; }));
    EXPECT_EQ(tool.ConnectionEventSinks(), 0u);
    // The failed start ended the queue's dispatcher; the error waits for the
    // next operation, which still does its work.
    std::uint8_t request = 0x7B;
    std::uint8_t response[16];
    std::uint16_t length = 16;
    // The raised text names connectToZonrEvents, not sendSync: the caller gets the older, stored
    // error although its own packet went out, as the last check shows.
    const std::string text = RaisedText([&] { server.sendSync(1, &request, &length, response, 100); });
    EXPECT_EQ(text.rfind("ZonrServer::connectToZonrEvents - Error\n\a\tCode = 80004005", 0), 0u) << text;
    EXPECT_EQ(tool.LastRequest(5), std::vector<std::uint8_t>{0x7B});
}

TEST_F(ZonrServerTest, EventsArriveWhileTheOwnerHasAnErrorPending) {
    ZonrServer server("XRAL");
    server.connect("COM5");
    PacketListener listener;
    server.addEventListener(&listener, nullptr);
    ASSERT_TRUE(WaitFor([&] { return tool.ConnectionEventSinks() == 1u; }));
    // The listener's start hook subscribes and then judges itself by the
    // owner's error, all under the owner's lock: an operation that takes that
    // lock returns only once the hook is done, so the error below cannot be
    // taken for the hook's own failure.
    EXPECT_EQ(server.getActiveComPorts(), std::vector<std::string>{"COM5"});
    // An error the owner has not raised yet, as a hook leaves one.
    server.Fail("ZonrServer::connectToZonrEvents - pending");
    tool.FireConnectionEvent(5, {0x79, 9});
    ASSERT_TRUE(WaitFor([&] { return listener.Count() == 1; })) << "the event was dropped";
    // Looking at the pending error does not clear it; sendSync below still finds it and raises it.
    EXPECT_TRUE(server.HasPendingError()) << "the event consumed the owner's error";
    std::uint8_t request = 0x7B;
    std::uint8_t response[16];
    std::uint16_t length = 16;
    EXPECT_EQ(RaisedText([&] { server.sendSync(1, &request, &length, response, 100); }),
              "ZonrServer::connectToZonrEvents - pending");
}

TEST_F(ZonrServerTest, AStartHookOfAnUnconnectedOwnerLeavesItsErrorForTheNextOperation) {
    ZonrServer server("XRAL");
    PacketListener listener;
    // As if the owner lost its connection between the listener's arrival
    // and the dispatcher's start.
    server.EventSink().AddListener(&listener, nullptr);
    ASSERT_TRUE(WaitFor([&] { return server.HasPendingError(); }));
    EXPECT_EQ(tool.CallCount(Method::Subscribe), 0u);
    // Listing ports needs no connection, so the error raised here can only be the stored one.
    // Raising it clears it, and the same call succeeds right afterwards.
    EXPECT_EQ(RaisedText([&] { server.getActiveComPorts(); }),
              "ZonrEvents::notifyListeners - ZonrServer::connect must be called before calling this member "
              "function.");
    EXPECT_EQ(server.getActiveComPorts(), std::vector<std::string>{"COM5"});
}

// The sink is a member of the server's world and is handed out by reference, so COM reference
// counts do not govern its lifetime.
TEST_F(ZonrServerTest, TheEventSinkFollowsTheSinkRules) {
    ZonrServer server("XRAL");
    ZonrEvents& sink = server.EventSink();
    void* found = nullptr;
    EXPECT_EQ(sink.QueryInterface(MorvelSerialPortLib::IMorvelConnectionEvents::kIID, &found),
              kora::com::S_OK);
    // The cast matters: the interface's address inside the object need not equal the object's own
    // address.
    EXPECT_EQ(found, static_cast<MorvelSerialPortLib::IMorvelConnectionEvents*>(&sink));
    EXPECT_EQ(sink.QueryInterface(kora::com::IUnknown::kIID, &found), kora::com::S_OK);
    EXPECT_EQ(sink.QueryInterface(MorvelServerLib::IMorvelServerEvents::kIID, &found),
              kora::com::E_NOINTERFACE);
    // The earlier queries left a non-null pointer in found, so null here shows that a refused
    // query clears the output.
    EXPECT_EQ(found, nullptr);
    // Both calls answer 0 instead of a running count, so a client's Release can never be the one
    // that ends the sink.
    EXPECT_EQ(sink.AddRef(), 0u);
    EXPECT_EQ(sink.Release(), 0u);
}

// Takes the whole path with a packet from the simulated handset instead of an event fired by hand:
// handset, tool, connection event, queue, listener.
TEST_F(ZonrServerTest, AsynchronousHandsetPacketsBecomeConnectionEvents) {
    ZonrServer server("XRAL");
    server.connect("COM5");
    PacketListener listener;
    server.addEventListener(&listener, nullptr);
    ASSERT_TRUE(WaitFor([&] { return tool.ConnectionEventSinks() == 1u; }));
    handset->InjectUnsolicited(kora::sim::OutPacket{HandsetModel::Message("hello"), 0});
    ASSERT_TRUE(WaitFor([&] { return listener.Count() == 1; }));
    EXPECT_EQ(listener.Packets()[0][0], 0x1F);
}

// Port control reports a refusal by the tool as false rather than by raising, so callers have to
// look at the return value.
TEST_F(ZonrServerTest, PortControlAnswersThePortOperation) {
    ZonrServer server("XRAL");
    server.connect("COM5");
    EXPECT_TRUE(server.setAutoPortReopen(true));
    EXPECT_TRUE(server.getAutoPortReopen(0));
    EXPECT_TRUE(server.AutoPortReopen());
    EXPECT_TRUE(server.SuspendPort());
    tool.FailNext(Method::SetAutoPortReopen, kora::com::E_FAIL);
    EXPECT_FALSE(server.setAutoPortReopen(false)) << "a refusal by the tool is no success";
    tool.FailNext(Method::SuspendPort, kora::com::E_FAIL);
    EXPECT_FALSE(server.SuspendPort());
    // setAutoPortReopen looks the port up before it changes anything, so a failure of that earlier
    // step must also come back as false.
    tool.FailNext(Method::GetPortNumber, kora::com::E_FAIL);
    EXPECT_FALSE(server.setAutoPortReopen(true)) << "the port selection failed";
    EXPECT_TRUE(server.setAutoPortReopen(true));
}

TEST_F(ZonrServerTest, ServerEventWaitsMatchCodeAndPort) {
    ZonrServer server("XRAL");
    // Starts at -1, which is neither of the two outcomes checked below, 0 and 258.
    std::int32_t result = -1;
    EXPECT_FALSE(server.waitServerEvent(0, &result));
    server.connect("COM5");
    // Arming with 0x10007 is met by event 7, and COM5 is met by port value 0x10005: the extra bit
    // above the low 16 does not prevent a match in either.
    ASSERT_TRUE(server.armServerEvent(0x10007));
    tool.FireServerEvent(7, 6);
    // Delivers the event before the wait begins. With a time-out of 0 the wait could otherwise end
    // before the event had arrived, and the check would prove nothing.
    tool.FlushEvents();
    ASSERT_TRUE(server.waitServerEvent(0, &result));
    // 258 is the Win32 WAIT_TIMEOUT. The function still returns true, since the wait itself
    // worked; its outcome is in result, where 0 means the event came.
    EXPECT_EQ(result, 258) << "another port does not end the wait";
    tool.FireServerEvent(7, 0x10005);
    tool.FlushEvents();
    ASSERT_TRUE(server.waitServerEvent(1000, &result));
    EXPECT_EQ(result, 0);
    tool.SetLastServerEvent(42);
    std::int32_t last = 0;
    server.getLastServerEvent(&last);
    EXPECT_EQ(last, 42);
}

// Two codes are used, one accepted and one refused, because the error path builds a text of its
// own that could carry the code along.
TEST_F(ZonrServerTest, TheSecurityCodeReachesTheToolAndNoText) {
    std::vector<std::string> debug;
    kora::win32::SetDebugOutputSink([&](std::string_view text) { debug.emplace_back(text); });
    ZonrServer server("XRAL");
    server.connect("COM5");
    server.sendSpc("271828");
    EXPECT_EQ(tool.SecurityCodes(), std::vector<std::string>{"271828"});
    tool.FailNext(Method::SendSecurityCode, kora::com::E_FAIL, 1, "Security", "Rejected");
    const std::string text = RaisedText([&] { server.sendSpc("314159"); });
    EXPECT_EQ(text.find("314159"), std::string::npos) << text;
    // The sink refers to the local vector, so it is taken out before the lines are read and before
    // the vector goes away.
    kora::win32::SetDebugOutputSink(nullptr);
    for (const std::string& line : debug) {
        EXPECT_EQ(line.find("271828"), std::string::npos) << line;
        EXPECT_EQ(line.find("314159"), std::string::npos) << line;
    }
}

// The listener is never removed by hand, so ending the subscription falls to the server's
// destructor, together with the advise, the agent and the registration.
TEST_F(ZonrServerTest, TeardownLeavesNoRegistrationAdviseOrSubscription) {
    {
        ZonrServer server("XRAL");
        server.connect("COM5");
        PacketListener listener;
        server.addEventListener(&listener, nullptr);
        ASSERT_TRUE(WaitFor([&] { return tool.ConnectionEventSinks() == 1u; }));
        EXPECT_EQ(tool.LiveRegistrations(), 1);
        // The count is 1 while the server lives and must be 0 after the block, so the thread
        // manager goes away with its last user.
        EXPECT_EQ(ServerComThreadManagerCount(), 1);
    }
    EXPECT_EQ(tool.ConnectionEventSinks(), 0u);
    EXPECT_EQ(tool.LiveRegistrations(), 0);
    EXPECT_EQ(tool.ServerEventSinks(), 0u);
    EXPECT_EQ(tool.LiveAgents(), 0);
    EXPECT_EQ(ServerComThreadManagerCount(), 0);
}

// The destructor waits 10000 ms for the uninitialization and logs when that passes, but must then
// keep waiting. A second thread drives the clock through both limits while this one sits in the
// destructor.
TEST_F(ZonrServerTest, AnUninitializationPastItsTimeOutIsWaitedForBeforeAnythingIsFreed) {
    // Debug lines are added from whichever thread logs them and read by the clock thread, so both
    // sides take this lock.
    std::mutex lock;
    std::vector<std::string> debug;
    auto logged = [&] {
        std::lock_guard<std::mutex> hold(lock);
        for (const std::string& line : debug) {
            if (line.find("did not end within 10000 ms") != std::string::npos)
                return true;
        }
        return false;
    };
    kora::win32::SetDebugOutputSink([&](std::string_view text) {
        std::lock_guard<std::mutex> hold(lock);
        debug.emplace_back(text);
    });
    kora::win32::ManualClock clock;
    // Sleeping no longer moves the clock, so time passes only through the two Advance calls below
    // and their order fixes the course of the test.
    clock.SetSleepAdvances(false);
    std::thread time([&] {
        // First past the destructor's 10 s, with the tool still busy; then
        // past the tool's 20 s.
        WaitFor([&] { return tool.CallCount(Method::ReleaseAgent) == 1u; });
        // The wait above ensures that the slow call has begun. 10001 is just past the destructor's
        // 10000 and well short of the tool's 20000.
        clock.Advance(10001);
        // Holds the second step back until the destructor has logged its time-out; 10001 + 10000 =
        // 20001 then lets the tool's call finish.
        WaitFor(logged);
        clock.Advance(10000);
    });
    {
        ZonrServer server("XRAL");
        server.connect("COM5");
        // Set after connecting, so the delay falls on the release during teardown.
        tool.SetCallDelayMs(Method::ReleaseAgent, 20000);
    }
    time.join();
    kora::win32::SetDebugOutputSink(nullptr);
    EXPECT_TRUE(logged());
    EXPECT_EQ(tool.LiveRegistrations(), 0) << "the late uninitialization ran to its end";
}

}  // namespace
