// The API against the handset simulator: connecting (with retries, any port,
// caller-supplied callbacks), logs, time-out routing, the port listing, lost
// and returning ports, and the registration points of library modes 1 and 2.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "connected_handset.h"
#include "kora/win32_pty.h"
#include "kora/win32_serial.h"
#include "kora/win32_time.h"
#include "kora_sim/handset_pipe.h"

namespace {

using handset_test::ConnectedHandset;
using handset_test::HandsetLibraryTest;
using handset_test::WindowsName;
using kora::sim::HandsetModel;
using kora::sim::PtyHandset;

// Adds nothing to its base; it gives these tests a suite name of their own. They set up their own
// handsets and contexts.
class Api : public HandsetLibraryTest {};

TEST_F(Api, VersionTextNamesTheLibraryMode) {
    // Mode 7 stands for a number without a text of its own: it is named like mode 2.
    const std::pair<std::uint8_t, const char*> cases[] = {{0, "XRAL V6.1.431,SERLINK"},
                                                          {1, "XRAL V6.1.431,ZONR"},
                                                          {2, "XRAL V6.1.431,WENK"},
                                                          {7, "XRAL V6.1.431,WENK"}};
    for (const auto& [mode, text] : cases) {
        XRAL_SetLibraryMode(mode);
        char version[32];
        // Filling the buffer with 'x' leaves no terminator in it, so the comparison succeeds only
        // if the call writes its own.
        std::memset(version, 'x', sizeof version);
        XRAL_GetLibraryVersion(version);
        EXPECT_STREQ(version, text);
    }
}

// The road of a connection through the API alone: connect, logs, FTM mode,
// identity, disconnect.
TEST_F(Api, ConnectLogSwitchToFtmAndIdentify) {
    kora_test::ScratchFolder folder;
    HandsetModel model;
    // The name must carry the number passed to the connect below. The model is declared first, so
    // it outlives the handset that uses it.
    PtyHandset handset(model, "COM54");
    XRAL_SetLibraryMode(0);
    XRAL_HANDLE handle = XRAL_ConnectServerWithWait(54, 3000);
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(XRAL_StartLogging(handle, WindowsName(folder / "brix.txt").c_str()), 1);
    // Set after the log has started, because the lines about this very call are expected in the
    // file further down.
    ASSERT_EQ(XRAL_SetLogFlags(handle, 0x421F), 1);
    ASSERT_EQ(XRAL_StartDLF_Logging(handle, WindowsName(folder / "brix.dlf").c_str()), 1);

    // The argument is 1, but the request goes out with another number: the log below shows it as
    // eMode=3.
    ASSERT_EQ(XRAL_ChangeFTM_ModeRuntime(handle, 1), 1);
    EXPECT_EQ(model.OperatingMode(), HandsetModel::kModeFtm);

    // The sizes are the texts plus their terminator: "Jan 02 2024" has 11 characters, "10:20:30"
    // and "SIMHS001" have 8 each.
    char compileDate[12];
    char compileTime[9];
    char releaseDate[12];
    char releaseTime[9];
    char directory[9];
    std::uint8_t stationClass = 0;
    std::uint8_t cai = 0;
    std::uint8_t mobileModel = 0;
    std::uint16_t firmware = 0;
    std::uint8_t slotCycle = 0;
    // Both start at 9, so the expected 1 and 0 can only come from the call. With a start of 0, a
    // minor version that was never written would pass.
    std::uint8_t vocoderMajor = 9;
    std::uint8_t vocoderMinor = 9;
    ASSERT_EQ(XRAL_DIAG_VERNO_F(handle, compileDate, compileTime, releaseDate, releaseTime, directory,
                                &stationClass, &cai, &mobileModel, &firmware, &slotCycle, &vocoderMajor,
                                &vocoderMinor),
              1);
    EXPECT_STREQ(compileDate, "Jan 02 2024");
    EXPECT_STREQ(compileTime, "10:20:30");
    EXPECT_STREQ(releaseDate, "Jan 02 2024");
    EXPECT_STREQ(releaseTime, "10:20:30");
    EXPECT_STREQ(directory, "SIMHS001");
    EXPECT_EQ(stationClass, 0x2A);
    EXPECT_EQ(cai, 6);
    EXPECT_EQ(mobileModel, 0x99);
    EXPECT_EQ(firmware, 0x0123);
    EXPECT_EQ(slotCycle, 2);
    EXPECT_EQ(vocoderMajor, 1);
    EXPECT_EQ(vocoderMinor, 0);

    std::uint32_t hardware = 0;
    std::uint32_t modelNumber = 0;
    char revision[128];
    char modelText[128];
    ASSERT_EQ(XRAL_DIAG_EXT_BUILD_ID_F(handle, &hardware, &modelNumber, revision, modelText), 1);
    EXPECT_EQ(hardware, 0x00010002u);
    EXPECT_EQ(modelNumber, 0x0000C0DEu);
    EXPECT_STREQ(revision, "SIM.HS.1.0.0");
    EXPECT_STREQ(modelText, "KORA-SIM-HANDSET");

    EXPECT_EQ(XRAL_DIAG_SetMessageFilter(handle, 5, 0x1F), 1);
    EXPECT_EQ(XRAL_DIAG_SetPhoneLoggingState(handle, 1), 1);
    // Looks into the connection object itself, to see that the state set through the API arrived
    // there and was not merely acknowledged.
    EXPECT_TRUE(XRal_GetDiag_FTM(handle, 1)->GetPacketListener().GetPhoneLoggingState());
    EXPECT_EQ(XRAL_IsPhoneConnected(handle), 1);
    EXPECT_EQ(XRal_LogApiCall(handle, LOG_FN, "a line of the plug-in", 0), 1);
    EXPECT_EQ(XRAL_StopDLF_Logging(handle), 1);
    // The binary log is stopped first. The text log records its own stop as its last API line,
    // which is looked for below.
    EXPECT_EQ(XRAL_StopLogging(handle), 1);
    XRAL_DisconnectServer(handle);
    EXPECT_EQ(XRal_ResourceManager::ContextsInUse(), 0u);
    EXPECT_EQ(XRAL_IsPhoneConnected(handle), 0);  // the handle names nothing now

    // Read only after the disconnect, when nothing more is written. The search starts at the comma
    // before each line's kind, so what precedes it does not matter, and neither does the order of
    // the lines.
    const std::string log = kora_test::ReadFileBytes(folder / "brix.txt");
    for (const char* line : {
             ",LOG_FN,BRIX DLL Version: XRAL V6.1.431,SERLINK",
             ",LOG_C_HIGH_LEVEL_START,XRAL_SetLogFlags( uiLogFlags = 0x421F )",
             ",LOG_FN,XRAL_SetLogFlags(uiLogFlags=0x421F)",
             ",LOG_C_HIGH_LEVEL_START,XRAL_StartDLF_Logging( sLogFile = ",
             ", bAlwaysUsePC_Time = 0 )",
             ",LOG_C_HIGH_LEVEL_START,XRAL_ChangeFTM_ModeRuntime",
             ",LOG_FN,XRAL_DIAG_CONTROL_F(eMode=3)",
             ",LOG_C_HIGH_LEVEL_START,XRAL_DIAG_VERNO_F",
             ",LOG_C_HIGH_LEVEL_STOP,DIAG_EXT_BUILD_ID_F( sMobSwRev = 'SIM.HS.1.0.0', sModelStr = "
             "'KORA-SIM-HANDSET')",
             ",LOG_FN,a line of the plug-in",
             ",LOG_FN,XRAL_StopLogging()",
         })
        EXPECT_NE(log.find(line), std::string::npos) << line;

    // The binary log starts with its 164-byte header record and holds the
    // requests and responses.
    const std::string dlf = kora_test::ReadFileBytes(folder / "brix.dlf");
    // Must be an ASSERT, since the next checks read the first four bytes directly.
    ASSERT_GE(dlf.size(), 164u);
    // Two-byte numbers are stored low byte first, so a length of 164 is A4 00. The next two bytes
    // are read the same way.
    EXPECT_EQ(static_cast<std::uint8_t>(dlf[0]) | (static_cast<std::uint8_t>(dlf[1]) << 8), 164);
    EXPECT_EQ(static_cast<std::uint8_t>(dlf[2]) | (static_cast<std::uint8_t>(dlf[3]) << 8), 0x1FFD);
    // The same byte order applies here: EA 1F is 0x1FEA and F0 1F is 0x1FF0. The explicit length
    // makes the search cover exactly these two bytes.
    EXPECT_NE(dlf.find(std::string("\xEA\x1F", 2)), std::string::npos);
    EXPECT_NE(dlf.find(std::string("\xF0\x1F", 2)), std::string::npos);
}

TEST_F(Api, FormattedLinesWaitForTheLogToStart) {
    kora_test::ScratchFolder folder;
    HandsetModel model;
    PtyHandset handset(model, "COM56");
    XRAL_HANDLE handle = XRAL_ConnectServerWithWait(56, 3000);
    ASSERT_NE(handle, nullptr);
    // With every flag set, a line that is missing later cannot have been filtered out by its kind.
    ASSERT_EQ(XRAL_SetLogFlags(handle, 0xFFFF), 1);
    // The values 11 and 12 only mark the calls: 11 is set before the log starts and must not be in
    // the file, 12 is set after and must be.
    ASSERT_EQ(XRAL_ConfigureTimeOut(handle, 3, 11), 1);
    ASSERT_EQ(XRAL_StartLogging(handle, WindowsName(folder / "brix.txt").c_str()), 1);
    ASSERT_EQ(XRAL_ConfigureTimeOut(handle, 3, 12), 1);
    const std::string log = kora_test::ReadFileBytes(folder / "brix.txt");
    EXPECT_EQ(log.find("iNewValue_ms = 11"), std::string::npos);
    EXPECT_NE(log.find(",LOG_C_HIGH_LEVEL_START,XRAL_ConfigureTimeOut( eTimeOutId = 3, iNewValue_ms = 12 )"),
              std::string::npos);
    // One call leaves two lines that differ in their kind and in the space before the closing
    // bracket, so each is searched in its exact form.
    EXPECT_NE(log.find(",LOG_FN,XRAL_ConfigureTimeOut( eTimeOutId = 3, iNewValue_ms = 12)"),
              std::string::npos);
    // An API line is cut at 3,999 characters.
    const std::string longDlf(5000, 'd');
    // The result is not checked, because only the text line that the call leaves matters here.
    XRAL_StartDLF_Logging(handle, longDlf.c_str());
    const std::string prefix = "XRAL_StartDLF_Logging( sLogFile = ";
    // The prefix has 34 characters, so 3,965 of the 5,000 'd' fit before the cut. The newline
    // comes on top of the 3,999.
    const std::string cut = prefix + std::string(3999 - prefix.size(), 'd') + "\n";
    EXPECT_NE(kora_test::ReadFileBytes(folder / "brix.txt").find(cut), std::string::npos);
    // A name over 499 characters is cut to 499.
    const std::string longName = "C:\\" + std::string(600, 'n');
    // The name has 603 characters, and the call still succeeds: it is cut to "C:\\" and 496 times
    // 'n', not refused.
    EXPECT_EQ(XRAL_StartLogging(handle, longName.c_str()), 1);
    EXPECT_EQ(XRal_GetDiag_FTM(handle, 1)->GetTextLog().GetFileName(), longName.substr(0, 499));
    EXPECT_EQ(XRAL_StartLogging(handle, nullptr), 0);
}

// These tests begin with a working connection: handle_ is its API handle, diag_ its connection
// object and handset_ the simulator at the other end.
class ApiConnected : public ConnectedHandset {};

TEST_F(ApiConnected, TimeOutIdsAreRouted) {
    EXPECT_EQ(XRAL_ConfigureTimeOut(handle_, 21, 1234), 1);
    EXPECT_EQ(diag_->GetTimeOut(21), 1234);
    // A copy of all the values, to show that the refused ids below fail without changing any of
    // them.
    std::vector<std::int32_t> before;
    for (std::uint32_t id = 0; id < Diag_FTM::kTimeOutCount; ++id)
        before.push_back(diag_->GetTimeOut(id));
    EXPECT_EQ(XRAL_ConfigureTimeOut(handle_, 22, 5), 0);  // no software-download object in mode 0
    EXPECT_EQ(XRAL_ConfigureTimeOut(handle_, 23, 5), 0);
    // The largest unsigned number, which would slip past a range check made after a conversion to
    // a signed type.
    EXPECT_EQ(XRAL_ConfigureTimeOut(handle_, 0xFFFFFFFFu, 5), 0);
    for (std::uint32_t id = 0; id < Diag_FTM::kTimeOutCount; ++id)
        EXPECT_EQ(diag_->GetTimeOut(id), before[id]) << id;
    // Ids 7 and 8 reach the port and the receive side.
    EXPECT_EQ(XRAL_ConfigureTimeOut(handle_, 7, 321), 1);
    EXPECT_EQ(XRAL_ConfigureTimeOut(handle_, 8, 654), 1);
    // Different values were used for the two ids, so exchanging the write and read time-outs would
    // be noticed.
    EXPECT_EQ(diag_->GetSerialTransport().Port().GetWriteTimeout(), 321u);
    EXPECT_EQ(diag_->GetSerialTransport().GetReadTimeout(), 654u);
    EXPECT_EQ(XRAL_ConfigureTimeOut(nullptr, 0, 5), 0);
}

// No connect call follows the loss: XRAL_IsPhoneConnected reopens the port by itself when it can.
TEST_F(ApiConnected, AHungUpPortReconnectsToANewPtyUnderTheSameName) {
    ASSERT_EQ(XRAL_IsPhoneConnected(handle_), 1);
    handset_.Hangup();
    EXPECT_EQ(XRAL_IsPhoneConnected(handle_), 0);
    // Asked twice, because a failed attempt to reopen must leave the object able to try again.
    EXPECT_EQ(XRAL_IsPhoneConnected(handle_), 0);
    handset_.Reconnect();
    EXPECT_EQ(XRAL_IsPhoneConnected(handle_), 1);
}

// A COM port the system does not open is not waited on, whatever the
// time-out; the system's error stays for the caller to name.
TEST_F(Api, APortThatDoesNotOpenEndsTheConnectAtOnce) {
    kora::win32::PseudoTerminal taken("COM56");
    // A share mode of 0 gives this handle the port exclusively, so the library's own open is
    // refused with ERROR_ACCESS_DENIED.
    HANDLE other = kora::win32::CreateFileA("\\\\.\\COM56", kora::win32::GENERIC_READ | kora::win32::GENERIC_WRITE,
                                            0, nullptr, kora::win32::OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);  // COM56 is in use
    struct Case {
        std::uint16_t port;
        DWORD error;
    };
    // Port 77 is mapped to nothing and port 56 is held by the handle above, which gives the two
    // different system errors.
    for (const Case& c : {Case{77, ERROR_FILE_NOT_FOUND}, Case{56, ERROR_ACCESS_DENIED}}) {
        SCOPED_TRACE(c.port);
        kora::win32::ManualClock clock;
        EXPECT_EQ(XRAL_ConnectServerWithWait(c.port, 20000), nullptr);
        // The clock keeps a list of the sleeps; an empty one proves that the connect gave up
        // without waiting, despite its 20,000 ms.
        EXPECT_TRUE(clock.Sleeps().empty());
        EXPECT_EQ(XRAL_GetPortOpenError(c.port), c.error);
        // The error is kept for the port it happened on, so asking for the neighbouring number
        // gives 0.
        EXPECT_EQ(XRAL_GetPortOpenError(static_cast<std::uint16_t>(c.port + 1)), 0u);  // another port
        EXPECT_EQ(XRal_ResourceManager::ContextsInUse(), 0u);
    }
    // Closed by hand because the handle is a plain value that no destructor releases.
    kora::win32::CloseHandle(other);
}

// A port that opens but has no phone behind it: one attempt for a time-out
// of zero, and no open error.
TEST_F(Api, ATimeOutOfZeroMakesOneAttempt) {
    kora::win32::PseudoTerminal silent("COM57");
    EXPECT_EQ(XRAL_ConnectServerWithWait(57, 0), nullptr);
    // Together with the null handle, a 0 here tells the caller that the port was opened and the
    // phone did not answer.
    EXPECT_EQ(XRAL_GetPortOpenError(57), 0u);
    EXPECT_EQ(XRal_ResourceManager::ContextsInUse(), 0u);
}

TEST_F(Api, ARetriedConnectTakesOneReferenceAndATimeOutReleasesIt) {
    HandsetModel model;
    PtyHandset handset(model, "COM55");
    // This reference belongs to the test and keeps the context alive through the failing connect
    // further down.
    XRAL_HANDLE held = XRal_ResourceManager::CreateContext(55);
    ASSERT_NE(held, nullptr);

    model.FaultSilence(2);  // two attempts go unanswered
    XRAL_HANDLE handle = XRAL_ConnectServerWithWait(55, 5000);
    ASSERT_EQ(handle, held);
    EXPECT_GE(model.RequestCount(), 4u);
    // One reference is the test's and one is the connect's. If each of the attempts kept its own,
    // two failed and one successful would make the count 4.
    EXPECT_EQ(XRal_ResourceManager::FindContext(held)->GetReferenceCount(), 2);
    XRAL_DisconnectServer(handle);
    EXPECT_EQ(XRal_ResourceManager::FindContext(held)->GetReferenceCount(), 1);

    // Unlike the count of 2 above, this silence outlasts the whole connect, so the time-out of 600
    // ms runs out.
    model.FaultSilence(-1);
    EXPECT_EQ(XRAL_ConnectServerWithWait(55, 600), nullptr);
    ASSERT_NE(XRal_ResourceManager::FindContext(held), nullptr);
    // The failed connect gives back only its own reference, so the test's handle remains valid.
    EXPECT_EQ(XRal_ResourceManager::FindContext(held)->GetReferenceCount(), 1);
    // The context lives on for its other holder, but the port is closed and can be opened again.
    EXPECT_FALSE(XRal_GetDiag_FTM(held, 1)->IsPortOpen());
    EXPECT_EQ(XRal_ResourceManager::ContextsInUse(), 1u);
}

TEST_F(Api, AnyPortTakesThePortWithAPhoneAndKeepsNoOtherContext) {
    // Its number is below the phone's, so a search that stopped at the first port that opens would
    // end here.
    kora::win32::PseudoTerminal silent("COM51");  // a port without a phone
    {
        HandsetModel model;
        PtyHandset handset(model, "COM52");
        // 0xFFFF is not a port number here but asks for any port that has a phone.
        XRAL_HANDLE handle = XRAL_ConnectServerWithWait(0xFFFF, 5000);
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(XRal_ResourceManager::FindContext(handle)->GetPort(), 52);
        // The context tried for COM51 must be gone; only the one that was returned is in use.
        EXPECT_EQ(XRal_ResourceManager::ContextsInUse(), 1u);
        EXPECT_EQ(XRal_ResourceManager::FindContext(handle)->GetReferenceCount(), 1);
        XRAL_DisconnectServer(handle);
    }
    // No phone anywhere: nothing, and no context left in use.
    EXPECT_EQ(XRAL_ConnectServerWithWait(0xFFFF, 0), nullptr);
    EXPECT_EQ(XRal_ResourceManager::ContextsInUse(), 0u);
}

TEST_F(Api, ListingSkipsIgnoredPortsAndKeepsSixteenBitNumbers) {
    HandsetModel first;
    HandsetModel second;
    // A number above 255 on purpose: kept in eight bits, 300 would turn into 44.
    PtyHandset com300(first, "COM300");
    PtyHandset com53(second, "COM53");
    std::uint16_t ports[4] = {};
    // The count goes both ways: the caller passes the room in the array and gets back the number
    // of ports written.
    std::uint16_t count = 4;
    const std::uint16_t ignore[] = {53};
    ASSERT_TRUE(XRal_GetAvailablePhonesPortList(count, ports, 1, ignore));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(ports[0], 300);
    // This list holds every mapped port in rising order, whatever the order of creation, and knows
    // nothing of the ignored ones.
    EXPECT_EQ(XRal_SerialPortList(), (std::vector<std::uint16_t>{53, 300}));
    EXPECT_EQ(XRal_ResourceManager::ContextsInUse(), 0u);

    // With room for one, the search ends at the lower number, 53, and COM300 is left out.
    count = 1;  // the caller wants one
    ASSERT_TRUE(XRal_GetAvailablePhonesPortList(count, ports, 0, nullptr));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(ports[0], 53);
}

TEST_F(Api, ListingWithoutAnyMappedPortFailsAndKeepsTheCount) {
    kora::win32::ClearSerialPortDevices();
    std::uint16_t ports[3] = {};
    std::uint16_t count = 3;
    EXPECT_FALSE(XRal_GetAvailablePhonesPortList(count, ports, 0, nullptr));
    // A failure for want of ports leaves the caller's count alone, unlike the failures in modes 1
    // and 2 below, which set it to 0.
    EXPECT_EQ(count, 3);
    // With nothing mapped, a context for any port cannot be made either.
    EXPECT_EQ(XRal_ResourceManager::CreateContext(0xFFFF), nullptr);
}

TEST_F(Api, CallerSuppliedCallbacksCarryTheConnection) {
    HandsetModel model;
    // Created with the same number 5 that is passed to the connect below.
    kora::sim::CallbackHandset pipe(model, 5);
    XRAL_HANDLE handle = XRAL_ConnectServer_UserDefinedTransport(5, &kora::sim::CallbackHandset::Write,
                                                                 &kora::sim::CallbackHandset::Read,
                                                                 &kora::sim::CallbackHandset::Flush, 1, 1);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(XRAL_IsPhoneConnected(handle), 1);
    // The callbacks are given the connection's handle as their user data, which lets one set of
    // functions serve several connections.
    EXPECT_EQ(pipe.LastUserData(), handle);
    // Closed and connected again without arguments: the same callbacks, not a
    // COM port of that number (none is mapped).
    Diag_FTM* object = XRal_GetDiag_FTM(handle, 1);
    object->ClosePort();
    EXPECT_EQ(XRAL_IsPhoneConnected(handle), 1);
    // The second connection has to send requests of its own, so an answer remembered from the
    // first would leave the count too low.
    EXPECT_GE(model.RequestCount(), 4u);
    // The handle is given even when the transport does not open.
    XRAL_HANDLE broken = XRAL_ConnectServer_UserDefinedTransport(6, nullptr, nullptr, nullptr, 1, 1);
    // A handle alone is therefore no sign of success with this function; the caller has to ask
    // whether the phone is connected.
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(XRAL_IsPhoneConnected(broken), 0);
}

// --- registration points of library modes 1 and 2

int g_ObjectsBuilt = 0;
// The library creates and destroys the objects itself, so the tests follow them through these
// global counters. They keep their values between tests and are reset where they are used.
int g_ObjectsDestroyed = 0;
int g_PortsClosed = 0;
// Decides what ConnectServiceBus answers, so one registration serves both the failing and the
// working case.
bool g_ServiceBusConnects = false;

// A service-bus connection object: Diag_FTM built by its default constructor,
// then given mode, command code and port, with a connect operation of its own.
class FakeServiceBusObject : public Diag_FTM {
  public:
    explicit FakeServiceBusObject(std::uint16_t port) {
        SetLibraryMode(XRAL_LIBRARY_MODE_WENK);
        SetFTM_CommandCode(75);
        SetComPort(port);
        SetDefaults();
        ++g_ObjectsBuilt;
    }
    ~FakeServiceBusObject() override { ++g_ObjectsDestroyed; }
    // Counts and then lets the base do the real closing. A call from the base destructor would not
    // reach this override, so the counter shows closes made while the object was still whole.
    bool ClosePort() override {
        ++g_PortsClosed;
        return Diag_FTM::ClosePort();
    }
    virtual bool ConnectServiceBus() { return g_ServiceBusConnects; }
};

// What the listing function below works from: the ports to offer and the result to return, whether
// or not ports were written.
struct FakeService {
    std::vector<std::uint16_t> ports;
    std::int32_t result = 1;
};
FakeService g_Service;
int g_ServiceReleased = 0;

XRal_ServiceBusMode ServiceBusFunctions() {
    XRal_ServiceBusMode mode;
    mode.createDiag_FTM = [](std::uint16_t port) -> Diag_FTM* { return new FakeServiceBusObject(port); };
    // The cast holds because createDiag_FTM above builds nothing but FakeServiceBusObject.
    mode.connect = [](Diag_FTM* object) {
        return static_cast<FakeServiceBusObject*>(object)->ConnectServiceBus();
    };
    // The pointer does not lead to a real Wenk::CService. It may only be handed on, until
    // listPorts turns it back into the FakeService it came from.
    mode.getService = []() { return reinterpret_cast<Wenk::CService*>(&g_Service); };
    mode.listPorts = [](Wenk::CService* service, std::uint16_t& count, std::uint16_t* ports, std::uint16_t,
                        const std::uint16_t*) -> std::int32_t {
        auto* fake = reinterpret_cast<FakeService*>(service);
        // The count comes in as the room in the array and leaves as the number written: with ports
        // 11, 12 and 13 and a count of 2, it writes 11 and 12.
        std::uint16_t written = 0;
        for (std::uint16_t port : fake->ports) {
            if (written < count)
                ports[written++] = port;
        }
        count = written;
        return fake->result;
    };
    mode.releaseService = []() { ++g_ServiceReleased; };
    return mode;
}

TEST_F(Api, ServiceBusObjectsThatCannotConnectAreDestroyed) {
    XRAL_SetLibraryMode(2);
    // A context can be made in this mode before anything is registered; only its connection object
    // cannot.
    XRAL_HANDLE handle = XRal_ResourceManager::CreateContext(60);
    ASSERT_NE(handle, nullptr);
    // Nothing registered: no object, and the handle functions fail.
    EXPECT_EQ(XRal_GetDiag_FTM(handle, 1), nullptr);
    EXPECT_EQ(XRAL_IsPhoneConnected(handle), 0);
    std::uint16_t ports[4] = {9, 9, 9, 9};
    std::uint16_t count = 4;
    EXPECT_FALSE(XRal_GetAvailablePhonesPortList(count, ports, 0, nullptr));
    EXPECT_EQ(count, 0);

    const XRal_ServiceBusMode mode = ServiceBusFunctions();
    XRal_RegisterServiceBusMode(&mode);
    // Reset right before use, so that the exact numbers below count this test's objects alone.
    g_ObjectsBuilt = g_ObjectsDestroyed = g_PortsClosed = 0;
    g_ServiceBusConnects = false;
    EXPECT_EQ(XRal_GetDiag_FTM(handle, 1), nullptr);
    EXPECT_EQ(g_ObjectsBuilt, 1);
    EXPECT_EQ(g_ObjectsDestroyed, 1);
    // The object that could not connect must not stay listed in the context, where a later call
    // would find a destroyed object.
    EXPECT_TRUE(XRal_ResourceManager::FindContext(handle)->GetResourceNames().empty());

    g_ServiceBusConnects = true;
    // The same call as before now builds a second object: the earlier failure was not remembered.
    Diag_FTM* object = XRal_GetDiag_FTM(handle, 1);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetLibraryMode(), XRAL_LIBRARY_MODE_WENK);
    // The factory is given the port number of the context, 60.
    EXPECT_EQ(object->GetComPort(), 60);
    EXPECT_EQ(object->GetContextHandle(), handle);

    // Listing through the service.
    g_Service.ports = {11, 12, 13};
    count = 2;
    EXPECT_TRUE(XRal_GetAvailablePhonesPortList(count, ports, 0, nullptr));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(ports[1], 12);
    // The function still writes two ports and sets the count to 2, but reports failure; the
    // library then has to give the caller a count of 0.
    g_Service.result = 0;
    count = 2;
    EXPECT_FALSE(XRal_GetAvailablePhonesPortList(count, ports, 0, nullptr));
    EXPECT_EQ(count, 0);

    // Teardown closes service-bus ports, destroys the object and releases the service.
    g_PortsClosed = 0;
    g_ServiceReleased = 0;
    XRal_ResourceManager::ReleaseAllContexts();
    // At least one close is required and more are allowed, since closing a port again is harmless
    // to this check.
    EXPECT_GE(g_PortsClosed, 1);
    // The first is the object that failed to connect, the second the one closed and destroyed by
    // this teardown.
    EXPECT_EQ(g_ObjectsDestroyed, 2);
    EXPECT_EQ(g_ServiceReleased, 1);
}

// One small type serves for both kinds of client. The library sees it only through pointers of its
// own types, which the functions below turn back before using them.
struct FakeClient {
    int id;
};
int g_ClientsDeleted = 0;
int g_PortInfoDeleted = 0;
// Each entry is the id and the milliseconds passed on, so the test sees that both arrive
// unchanged.
std::vector<std::pair<std::int32_t, std::int32_t>> g_DownloadTimeOuts;
// A global object that is never deleted; deletePortInfoServer therefore only counts its calls.
FakeClient g_PortInfo{0};

TEST_F(Api, PhoneServerObjectsComeFromTheirRegistration) {
    XRAL_SetLibraryMode(1);
    XRAL_HANDLE handle = XRal_ResourceManager::CreateContext(61);
    EXPECT_EQ(XRal_GetZonrServer(handle), nullptr);
    EXPECT_EQ(XRal_GetDiag_FTM(handle, 1), nullptr);
    // Id 22 belongs to the software-download object, and without a function to build one the call
    // has to fail.
    EXPECT_EQ(XRAL_ConfigureTimeOut(handle, 22, 600000), 0);
    std::uint16_t ports[3] = {};
    std::uint16_t count = 3;
    EXPECT_FALSE(XRal_GetAvailablePhonesPortList(count, ports, 0, nullptr));
    EXPECT_EQ(count, 0);

    XRal_PhoneServerMode mode;
    mode.createZonrServer = [](XRAL_HANDLE) { return reinterpret_cast<ZonrServer*>(new FakeClient{1}); };
    // Gets the address of the pointer, so that it can clear the library's copy too. The delete has
    // to name FakeClient, the type that was allocated.
    mode.deleteZonrServer = [](ZonrServer** server) {
        delete reinterpret_cast<FakeClient*>(*server);
        *server = nullptr;
        ++g_ClientsDeleted;
    };
    mode.createSoftwareDownload = [](XRAL_HANDLE) {
        return reinterpret_cast<SoftwareDownload*>(new FakeClient{2});
    };
    mode.deleteSoftwareDownload = [](SoftwareDownload** download) {
        delete reinterpret_cast<FakeClient*>(*download);
        *download = nullptr;
        ++g_ClientsDeleted;
    };
    mode.configureSoftwareDownloadTimeOut = [](SoftwareDownload*, std::int32_t id, std::int32_t ms) {
        g_DownloadTimeOuts.emplace_back(id, ms);
        return true;
    };
    mode.getPortInfoServer = []() { return reinterpret_cast<ZonrServer*>(&g_PortInfo); };
    // "XYZ" is there as a name without a port number, and the others are deliberately out of
    // numeric order.
    mode.activePhonePorts = [](ZonrServer*) {
        return std::vector<std::string>{"COM12", "XYZ", "COM300", "COM4"};
    };
    mode.deletePortInfoServer = []() { ++g_PortInfoDeleted; };
    XRal_RegisterPhoneServerMode(&mode);
    g_ClientsDeleted = g_PortInfoDeleted = 0;
    g_DownloadTimeOuts.clear();

    ZonrServer* server = XRal_GetZonrServer(handle);
    ASSERT_NE(server, nullptr);
    // The context keeps the server it was given, so the second call must not build another.
    EXPECT_EQ(XRal_GetZonrServer(handle), server);
    // This call also brings the software-download object into being, which is why two clients are
    // deleted at the end.
    EXPECT_EQ(XRAL_ConfigureTimeOut(handle, 22, 600000), 1);
    EXPECT_EQ(g_DownloadTimeOuts, (std::vector<std::pair<std::int32_t, std::int32_t>>{{22, 600000}}));
    // No connection object without its builder.
    EXPECT_EQ(XRal_GetDiag_FTM(handle, 1), nullptr);

    // Room for two of the four names: COM12 and COM300 are taken in the order given, "XYZ" is
    // skipped without using up a place, and COM4 no longer fits.
    count = 2;
    EXPECT_TRUE(XRal_GetAvailablePhonesPortList(count, ports, 0, nullptr));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(ports[0], 12);
    EXPECT_EQ(ports[1], 300);

    XRal_ResourceManager::ReleaseAllContexts();
    // One is the server and one the software-download object; both must go through their
    // registered delete functions.
    EXPECT_EQ(g_ClientsDeleted, 2);
    EXPECT_EQ(g_PortInfoDeleted, 1);
}

}  // namespace
