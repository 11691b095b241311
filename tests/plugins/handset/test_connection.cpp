// The handset connection against the handset simulator on a pseudo-terminal:
// the connection item and its limits, the transports, the presence poll, the
// library's logs and their names, the release, and the plug-in's own port
// behind the caller-supplied transport.
#include <chrono>
#include <filesystem>
#include <mutex>
#include <numeric>
#include <optional>
#include <ostream>
#include <string>

#include "XRAL_Api.h"
#include "XRal_ResourceManager.h"
#include "kora/win32_pty.h"
#include "kora/win32_serial.h"
#include "kora/win32_time.h"
#include "mobile_station.h"

namespace {

using mobile_test::Connection;
using mobile_test::MobileStation;
using mobile_test::State;

// The format and ids texts are searched for inside a longer error line, while the no-response text
// is compared with a whole line, so its trailing space has to stay.
constexpr char kFormatError[] = "expected format:<DiagTransferMode>:<CommPort>";
constexpr char kIdsError[] = "expected ids (ZONR,SERLINK,USER_DEFINED)";
constexpr char kNoResponse[] = "Mobile: Failed to get modem loopback response Error ";

// Matches a part of a line, where HasInfo wants the whole line. That makes it fit for proving
// absence: the prefix "Mobile: DiagTransportMode=" covers every mode at once.
bool AnyContains(const std::vector<std::string>& lines, const std::string& part) {
    for (const std::string& line : lines) {
        if (line.find(part) != std::string::npos)
            return true;
    }
    return false;
}

// One row of the connection table: what goes in, then what GetHandle must leave in the device, the
// session, the library and the log. The config is a std::string because some rows build theirs
// from repeated characters to reach a length limit.
struct ConnectCase {
    const char* name;
    std::string config;
    const char* comOverride;  // "VANT_MOBILE_COM_OVERRIDE", or null
    bool connects;
    // The value published in the session, numbered differently from the library's own mode:
    // SERLINK is 1 here and 0 there, ZONR 0 and 1, WENK 3 and 2. A refused item gives 4 and leaves
    // the library at 0.
    std::uint32_t transport;
    int libraryMode;       // the library's transport mode after the call
    const char* modeLine;  // null: none logged
    // Read only when modeLine is set, so a row gives both lines or neither.
    const char* portLine;
    const char* error;     // a part of the first error line, or null for none
};

// Test names show the case's name, not its bytes.
void PrintTo(const ConnectCase& c, std::ostream* out) {
    *out << c.name;
}

class ConnectionItem : public MobileStation, public ::testing::WithParamInterface<ConnectCase> {};

// The fixture's simulator answers on COM7, so a row connects when its item or the override leads
// there, or when it leaves the port open. Each row runs on a fresh session, so no handle or
// repository entry carries over from the row before.
TEST_P(ConnectionItem, ConnectsAsTheItemSays) {
    const ConnectCase& c = GetParam();
    if (c.comOverride != nullptr)
        Repository().put("VANT_MOBILE_COM_OVERRIDE", c.comOverride, -1);
    // The override has to be in the repository before GetHandle runs, which is when it is applied.
    // In the ComOverride row the item says 3 and the override 7: the connection goes to COM7 while
    // the logged port stays 3.
    KORA_Device& device = Device(c.config);

    XRAL_HANDLE handle = Connection::GetHandle(&device, log_.get());

    EXPECT_EQ(handle != nullptr, c.connects);
    // Holds for failures too: the device must carry null when the call returns null, not a handle
    // from a failed attempt.
    EXPECT_EQ(device.m_MobileHandle, handle);
    // The transport is published even when the item is refused. This is an ASSERT because the next
    // line dereferences the pointer.
    ASSERT_NE(TransportValue(), nullptr);
    EXPECT_EQ(*TransportValue(), c.transport);
    EXPECT_EQ(XRal_GetLibraryMode(), c.libraryMode);
    if (c.modeLine != nullptr) {
        EXPECT_TRUE(HasInfo(c.modeLine));
        EXPECT_TRUE(HasInfo(c.portLine));
    } else {
        EXPECT_FALSE(AnyContains(Infos(), "Mobile: DiagTransportMode="));
    }
    // Errors() also expects each logged error code to be 0, so this call checks more than the
    // texts.
    const std::vector<std::string> errors = Errors();
    if (c.error == nullptr) {
        // The streamed message is evaluated only when the expectation fails, and then the list has
        // at least one line, so front() is valid there.
        EXPECT_TRUE(errors.empty()) << errors.front();
    } else {
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(errors.front().find(c.error), std::string::npos) << errors.front();
        // The general line closes each failure, after the line with the cause. Where the client of
        // a mode is absent there is no separate cause, and the first and last line may be the same
        // one.
        EXPECT_EQ(errors.back(), kNoResponse);
    }
    if (handle == nullptr) {
        // A failed attempt must give its library context back, or repeated attempts would use the
        // contexts up.
        EXPECT_EQ(XRal_ResourceManager::ContextsInUse(), 0u);
    }
}

// The limit rows sit just past a bound. "CONNECT=SERLINK:7|X=" has 20 characters, so 108 more make
// 128. ElevenItems has the connection item plus a to j, and ElevenFields has SERLINK, 7 and a to
// i. ValueOver63 has 10 + 3 * 18 + 2 = 66 characters with no field over 19. 4294967303 is 2^32 + 7
// and would become port 7 if cut to 32 bits. AmongOtherItems shows that an empty item and a
// doubled colon are passed over.
INSTANTIATE_TEST_SUITE_P(
    Items, ConnectionItem,
    ::testing::Values(
        ConnectCase{"Serlink", "CONNECT=SERLINK:7", nullptr, true, 1, 0, "Mobile: DiagTransportMode=SERLINK",
                    "Mobile: CommPort=7", nullptr},
        ConnectCase{"AmongOtherItems", "A=1||CONNECT=SERLINK::7|B=2=3", nullptr, true, 1, 0,
                    "Mobile: DiagTransportMode=SERLINK", "Mobile: CommPort=7", nullptr},
        ConnectCase{"TimeoutWordNotExact", "CONNECT=SERLINK:7:TIMEOUT:5", nullptr, true, 1, 0,
                    "Mobile: DiagTransportMode=SERLINK", "Mobile: CommPort=7", nullptr},
        ConnectCase{"NoConnectKey", "SERLINK:7", nullptr, true, 1, 0, "Mobile: DiagTransportMode=SERLINK",
                    "Mobile: CommPort=7", nullptr},
        ConnectCase{"ComOverride", "CONNECT=SERLINK:3", "7", true, 1, 0, "Mobile: DiagTransportMode=SERLINK",
                    "Mobile: CommPort=3", nullptr},
        // A time-out of no seconds still asks the phone once before giving up.
        ConnectCase{"NoSecondsPollOnce", "CONNECT=SERLINK:7:TIMEOUT_SEC:0", nullptr, true, 1, 0,
                    "Mobile: DiagTransportMode=SERLINK", "Mobile: CommPort=7", nullptr},
        // Ports are 16-bit in the library: a number it would wrap is refused
        // (65543 would be COM7), and so is 0; -1 asks for any port.
        ConnectCase{"PortBeyond65535", "CONNECT=SERLINK:65543", nullptr, false, 4, 0, nullptr, nullptr, kFormatError},
        ConnectCase{"PortZero", "CONNECT=SERLINK:0", nullptr, false, 4, 0, nullptr, nullptr, kFormatError},
        ConnectCase{"PortNegative", "CONNECT=SERLINK:-2", nullptr, false, 4, 0, nullptr, nullptr, kFormatError},
        ConnectCase{"PortBeyond32Bits", "CONNECT=SERLINK:4294967303", nullptr, false, 4, 0, nullptr, nullptr,
                    kFormatError},
        ConnectCase{"AnyPort", "CONNECT=SERLINK:-1", nullptr, true, 1, 0, "Mobile: DiagTransportMode=SERLINK",
                    "Mobile: CommPort=-1", nullptr},
        ConnectCase{"HighestPortIsAPort", "CONNECT=SERLINK:65535", nullptr, true, 1, 0,
                    "Mobile: DiagTransportMode=SERLINK", "Mobile: CommPort=65535", nullptr},
        ConnectCase{"ComOverrideBeyond65535", "CONNECT=SERLINK:3", "65543", false, 4, 0, nullptr, nullptr,
                    "[VANT_MOBILE_COM_OVERRIDE=65543], expected format:<DiagTransferMode>:<CommPort>"},
        ConnectCase{"ComOverrideZero", "CONNECT=SERLINK:7", "x", false, 4, 0, nullptr, nullptr,
                    "[VANT_MOBILE_COM_OVERRIDE=x], expected format"},
        ConnectCase{"KeyIsCaseSensitive", "connect=SERLINK:7", nullptr, false, 4, 0, nullptr, nullptr, kIdsError},
        ConnectCase{"LowerCaseMode", "CONNECT=serlink:7", nullptr, false, 4, 0, nullptr, nullptr, kIdsError},
        ConnectCase{"OneField", "CONNECT=SERLINK", nullptr, false, 4, 0, nullptr, nullptr, kFormatError},
        ConnectCase{"PhoneServerWithoutItsClient", "CONNECT=ZONR:7:TIMEOUT_SEC:1", nullptr, false, 0, 1,
                    "Mobile: DiagTransportMode=ZONR", "Mobile: CommPort=7", kNoResponse},
        ConnectCase{"ServiceBusWithoutItsClient", "CONNECT=WENK:7:TIMEOUT_SEC:1", nullptr, false, 3, 2,
                    "Mobile: DiagTransportMode=WENK", "Mobile: CommPort=7", kNoResponse},
        ConnectCase{"ConfigurationOver127", "CONNECT=SERLINK:7|X=" + std::string(108, 'y'), nullptr, false, 4, 0,
                    nullptr, nullptr, kFormatError},
        ConnectCase{"ElevenItems", "CONNECT=SERLINK:7|a|b|c|d|e|f|g|h|i|j", nullptr, false, 4, 0, nullptr, nullptr,
                    kFormatError},
        ConnectCase{"ElevenParts", "CONNECT=SERLINK:7|a=b=c=d=e=f=g=h=i=j=k", nullptr, false, 4, 0, nullptr, nullptr,
                    kFormatError},
        ConnectCase{"ValueOver63", "CONNECT=SERLINK:7:" + std::string(18, 'a') + ":" + std::string(18, 'b') + ":" +
                                       std::string(18, 'c'),
                    nullptr, false, 4, 0, nullptr, nullptr, kFormatError},
        ConnectCase{"ElevenFields", "CONNECT=SERLINK:7:a:b:c:d:e:f:g:h:i", nullptr, false, 4, 0, nullptr, nullptr,
                    kFormatError},
        ConnectCase{"FieldOf20", "CONNECT=SERLINK:7:" + std::string(20, 'f'), nullptr, false, 4, 0, nullptr, nullptr,
                    kFormatError}),
    [](const ::testing::TestParamInfo<ConnectCase>& param) { return std::string(param.param.name); });

// Parsing needs no session, device or port, so the accepted side of each limit can be checked here
// without connecting. The table above covers the refused side through GetHandle.
TEST(ConnectionParse, LimitsAndFields) {
    // 19 characters is the longest field, 63 the longest value, 127 the longest configuration.
    EXPECT_TRUE(Connection::ParseConnection(("CONNECT=SERLINK:7:" + std::string(19, 'f')).c_str()).wellFormed);
    // 10 + 19 + 1 + 19 + 1 + 13 = 63 characters. No field is longer than 19 and there are five of
    // them, so the length of the value is the one limit being touched.
    const std::string value63 = "SERLINK:7:" + std::string(19, 'a') + ":" + std::string(19, 'b') + ":" +
                                std::string(13, 'c');
    ASSERT_EQ(value63.size(), 63u);
    EXPECT_TRUE(Connection::ParseConnection(("CONNECT=" + value63).c_str()).wellFormed);
    const std::string config128 = "CONNECT=SERLINK:7|X=" + std::string(108, 'y');
    ASSERT_EQ(config128.size(), 128u);
    EXPECT_FALSE(Connection::ParseConnection(config128.c_str()).wellFormed);
    // 20 + 106 + 1 = 127. The X item's value is far longer than 63 and the configuration is still
    // accepted, so that limit applies to the connection's value and not to other items. The
    // closing separator adds a character without adding a field.
    const std::string exactly127 = "CONNECT=SERLINK:7|X=" + std::string(106, 'y') + "|";
    ASSERT_EQ(exactly127.size(), 127u);
    EXPECT_TRUE(Connection::ParseConnection(exactly127.c_str()).wellFormed);

    // The port is read from its leading digits, so "x12" gives 0 and not 12. The time-out needs
    // the exact word in the third field and the seconds in the fourth; in the cases below, where
    // either is missing or different, the default of 20 stays.
    const KORA_MobileConnection timed = Connection::ParseConnection("CONNECT=ZONR:x12:TIMEOUT_SEC:5");
    EXPECT_EQ(timed.transport, 0u);
    EXPECT_EQ(timed.port, 0);  // no leading digits
    EXPECT_EQ(timed.timeoutSeconds, 5);
    EXPECT_EQ(Connection::ParseConnection("CONNECT=WENK:3:TIMEOUT_SEC").timeoutSeconds, 20);  // three fields
    EXPECT_EQ(Connection::ParseConnection("CONNECT=SERLINK:7").timeoutSeconds, 20);
    EXPECT_EQ(Connection::ParseConnection("CONNECT=SERLINK:7:TIMEOUT:5").timeoutSeconds, 20);  // not the word
    EXPECT_EQ(Connection::ParseConnection("CONNECT=SERLINK:7:timeout_sec:5").timeoutSeconds, 20);
    EXPECT_EQ(Connection::ParseConnection("CONNECT=USER_DEFINED:3").transport, 2u);

    // The connect's time-out in milliseconds: none below a second, and the
    // longest wait 32 bits hold where the seconds say more (never wrapped).
    struct MsCase {
        const char* config;
        std::uint32_t ms;
    };
    // 4294967 s is 4294967000 ms and still fits in 32 bits. One second more would be 4294968000,
    // which wraps to 704 ms, so the result is held at the maximum instead. Negative seconds count
    // as none.
    for (const MsCase& c : {MsCase{"SERLINK:7", 20000}, MsCase{"SERLINK:7:TIMEOUT_SEC:0", 0},
                            MsCase{"SERLINK:7:TIMEOUT_SEC:-3", 0}, MsCase{"SERLINK:7:TIMEOUT_SEC:4294967", 4294967000u},
                            MsCase{"SERLINK:7:TIMEOUT_SEC:4294968", 0xFFFFFFFFu},
                            MsCase{"SERLINK:7:TIMEOUT_SEC:2147483647", 0xFFFFFFFFu}}) {
        EXPECT_EQ(Connection::ParseConnection(c.config).TimeoutMs(), c.ms) << c.config;
    }
    // A null configuration is reported as malformed rather than read.
    EXPECT_FALSE(Connection::ParseConnection(nullptr).wellFormed);
}

TEST_F(MobileStation, ASecondCallWhileThePhoneAnswersReturnsTheSameHandleAndKeepsTheTransport) {
    KORA_Device& device = Device("CONNECT=SERLINK:7");
    XRAL_HANDLE first = Connection::GetHandle(&device, log_.get());
    ASSERT_NE(first, nullptr);
    // The number of log lines stands in for the work done: parsing the item again or starting new
    // logs would add lines, so an equal count shows that the second call took the short way.
    const std::size_t lines = log_.Lines().size();
    EXPECT_EQ(Connection::GetHandle(&device, log_.get()), first);
    EXPECT_EQ(log_.Lines().size(), lines);  // nothing parsed, no new logs
    EXPECT_EQ(*TransportValue(), 1u);       // the transport in use, not "none"
}

TEST_F(MobileStation, APhoneThatFallsSilentIsPolledOncePerSecondOfTheTimeOut) {
    // The connect's ping is answered, every later one is not.
    auto answered = std::make_shared<int>(0);
    // The counter is shared because the model keeps the responder and, as a fixture member,
    // outlives the test body. A reference to a local would dangle if a ping came during TearDown.
    model_.AddResponder("silent after the connect",
                        [answered](const handset_test::Bytes& request,
                                   kora::sim::HandsetModel&) -> std::optional<std::vector<kora::sim::OutPacket>> {
                            // The order of the tests matters: the counter moves only for a
                            // loopback request, so other traffic is not counted as a ping. The
                            // first ping sees 0 and is left to the simulator's usual answer.
                            if (request.empty() || request[0] != 123 || (*answered)++ == 0)
                                return std::nullopt;
                            // An engaged but empty list means the request was handled with no
                            // packet sent, which is silence. Returning nullopt instead would let
                            // the simulator answer.
                            return std::vector<kora::sim::OutPacket>{};
                        });
    KORA_Device& device = Device("CONNECT=SERLINK:7:TIMEOUT_SEC:5");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(Connection::GetHandle(&device, log_.get()), nullptr);
    const auto elapsed = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(*answered, 6);  // the connect's ping and five polls
    // Real time runs here, so only a lower bound is checked; a busy machine may take longer. Five
    // polls have four gaps, hence 4000 ms and not 5000.
    EXPECT_GE(elapsed, std::chrono::milliseconds(4000));  // four pauses of a second between them
    EXPECT_EQ(Errors(), std::vector<std::string>{kNoResponse});
    EXPECT_EQ(device.m_MobileHandle, nullptr);
    EXPECT_EQ(XRal_ResourceManager::ContextsInUse(), 0u);
}

// The time-out of the item reaches the connect: with no phone behind an open
// port (or no phone-server client) the library retries until it has passed
// (virtual time; no handle, so no presence poll follows).
TEST_F(MobileStation, TheConnectWaitsTheItemsTimeOutForAPortWithoutAnAnswer) {
    // The open succeeds and only the answer is lacking, which is what makes the library retry. A
    // port that fails to open takes the other path, tested below.
    kora::win32::PseudoTerminal silent("COM78");  // opens, answers nothing
    struct TimeoutCase {
        const char* config;
        ULONGLONG waitedMs;
    };
    for (const TimeoutCase& c : {TimeoutCase{"CONNECT=SERLINK:78", 20000},
                                 TimeoutCase{"CONNECT=SERLINK:78:TIMEOUT_SEC:5", 5000},
                                 TimeoutCase{"CONNECT=SERLINK:78:TIMEOUT:5", 20000},
                                 TimeoutCase{"CONNECT=ZONR:78:TIMEOUT_SEC:2", 2000}}) {
        SCOPED_TRACE(c.config);
        // Each round compares the whole error list, so lines of the previous round have to go
        // first.
        log_.Clear();
        kora::win32::ManualClock clock;
        // With this set, a wait moves the virtual clock forward instead of taking real time, so
        // the 20-second rounds finish quickly. The clock is made anew each round, so its reading
        // is the time waited in that round.
        clock.SetWaitsAdvance(true);
        // A device of its own for each round: the fixture's Device() builds one on the first call
        // and ignores the configuration given later.
        KORA_Device device(&session_, "MOBILE", c.config, mobile_test::kUut, mobile_test::kStart);
        EXPECT_EQ(Connection::GetHandle(&device, log_.get()), nullptr);
        EXPECT_GE(clock.NowMs(), c.waitedMs);
        // The time-out is checked between attempts, so the last attempt may run past it. For 20000
        // ms the accepted range is 20000 up to, but not including, 24000.
        EXPECT_LT(clock.NowMs(), c.waitedMs + 4000);  // and the last attempt (one unanswered ping)
        const std::vector<DWORD> sleeps = clock.Sleeps();
        // The presence poll pauses for exactly 1000 ms, so the absence of such a sleep shows that
        // the time was spent inside the connect.
        EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), DWORD{1000}), 0);  // no presence poll
        EXPECT_EQ(Errors(), std::vector<std::string>{kNoResponse});
        EXPECT_EQ(XRal_ResourceManager::ContextsInUse(), 0u);
    }
}

// A port that cannot be opened fails at once, whatever the time-out, with a
// line that names the port, what it is mapped to (or that it is mapped to
// nothing) and the system's reason; Initialize then has no connection.
TEST_F(MobileStation, APortThatCannotBeOpenedFailsAtOnceNamingItsMapping) {
    kora::win32::PseudoTerminal taken("COM79");
    // Share mode 0 gives this handle the port alone. It stays open through the loop, so the
    // plug-in's attempt on COM79 meets "Access is denied" although the port is mapped.
    HANDLE other = kora::win32::CreateFileA("\\\\.\\COM79", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                            OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);  // in use by someone else
    // The device behind the pseudo-terminal is looked up at run time, because its name can differ
    // from run to run.
    const std::string mapped = kora::win32::SerialPortDevice("COM79");
    struct OpenCase {
        const char* config;
        std::string line;
    };
    const OpenCase cases[] = {
        {"CONNECT=SERLINK:77", "Mobile: COM77 cannot be opened: COM77 has no mapping in KORA_SERIAL_PORTS or "},
        {"CONNECT=SERLINK:77:TIMEOUT_SEC:60", "Mobile: COM77 cannot be opened: COM77 has no mapping in "},
        {"CONNECT=SERLINK:79", "Mobile: COM79 cannot be opened: COM79 is mapped to " + mapped + "; Access is denied. "
                               "(system error 5)"},
        {"CONNECT=USER_DEFINED:77", "Mobile: COM77 cannot be opened: COM77 has no mapping in "},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.config);
        log_.Clear();
        kora::win32::ManualClock clock;
        KORA_Device device(&session_, "MOBILE", c.config, mobile_test::kUut, mobile_test::kStart);
        EXPECT_EQ(Connection::GetHandle(&device, log_.get()), nullptr);
        // The 60-second row would show any waiting here: the time-out must play no part once the
        // open has failed.
        EXPECT_EQ(clock.NowMs(), 0u);  // nothing waited
        const std::vector<std::string> errors = Errors();
        // At least two, not exactly two, because the USER_DEFINED row logs one more line between
        // the cause and the closing one.
        ASSERT_GE(errors.size(), 2u);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. Rows whose text stops early leave the rest of the line unchecked.
        EXPECT_EQ(errors.front().rfind(c.line, 0), 0u) << errors.front();
        EXPECT_EQ(errors.back(), kNoResponse);
        EXPECT_EQ(XRal_ResourceManager::ContextsInUse(), 0u);
    }
    // The unmapped port's line ends in the system's reason.
    log_.Clear();
    KORA_Device device(&session_, "MOBILE", "CONNECT=SERLINK:77", mobile_test::kUut, mobile_test::kStart);
    EXPECT_EQ(Connection::GetHandle(&device, log_.get()), nullptr);
    const std::string first = Errors().front();
    EXPECT_NE(first.find("; The system cannot find the file specified. (system error 2)"), std::string::npos)
        << first;
    kora::win32::CloseHandle(other);
}

// An unknown mode makes no connection; the device's previous handle is taken
// when it answers again within the time-out.
TEST_F(MobileStation, AnUnknownModeKeepsThePreviousHandleWhenItAnswersAgain) {
    // The lower-case mode is refused, but the device keeps the time-out of 3 seconds for polling
    // the handle it already holds. That handle is made directly through the library, since this
    // item could never produce one.
    KORA_Device& device = Device("CONNECT=zonr:7:TIMEOUT_SEC:3");
    XRAL_HANDLE old = XRAL_ConnectServerWithWait(7, 3000);
    ASSERT_NE(old, nullptr);
    device.m_MobileHandle = old;
    // The device and the algorithm state each keep a copy of the handle. Both are set so that the
    // checks below can tell whether GetHandle keeps them in step.
    GetAlgorithmState(&device)->m_Handle = old;
    // One unanswered request is enough to get past the shortcut for a live handle. The item is
    // then parsed and refused, and the first poll finds the phone again.
    model_.FaultSilence(1);  // the check of the held handle goes unanswered, the first poll not

    EXPECT_EQ(Connection::GetHandle(&device, log_.get()), old);
    EXPECT_EQ(device.m_MobileHandle, old);
    EXPECT_EQ(GetAlgorithmState(&device)->m_Handle, old);
    EXPECT_EQ(*TransportValue(), 4u);
    EXPECT_FALSE(AnyContains(Infos(), "Mobile: DiagTransportMode="));
    const std::vector<std::string> errors = Errors();
    // Exactly two lines: the refused ids and the unknown mode. The no-response line must be
    // absent, because the phone did answer in the end.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find(kIdsError), std::string::npos);
    EXPECT_NE(errors[1].find("Unknown usDiagTransportMode"), std::string::npos);
    // The logs are started for a handle that was kept as well, not just for a new connection.
    EXPECT_TRUE(std::filesystem::exists(InFolder(std::string(mobile_test::kUut) + "_" + mobile_test::kStart +
                                                 "_KORA_Log_BRIX.txt")));
}

TEST_F(MobileStation, AHandleThatIsDisconnectedIsForgottenByTheDeviceAndTheState) {
    KORA_Device& device = Device("CONNECT=serlink:7:TIMEOUT_SEC:1");
    XRAL_HANDLE old = XRAL_ConnectServerWithWait(7, 3000);
    ASSERT_NE(old, nullptr);
    device.m_MobileHandle = old;
    GetAlgorithmState(&device)->m_Handle = old;
    // A negative count silences the simulator for good, where 1 drops a single answer. The item's
    // time-out of one second keeps the polling short.
    model_.FaultSilence(-1);  // the old connection no longer answers

    EXPECT_EQ(Connection::GetHandle(&device, log_.get()), nullptr);
    EXPECT_EQ(device.m_MobileHandle, nullptr);
    EXPECT_EQ(GetAlgorithmState(&device)->m_Handle, nullptr);
    // The context is gone from the library, so a copy left in the device or the state would point
    // at a connection that no longer exists.
    EXPECT_EQ(XRal_ResourceManager::FindContext(old), nullptr);
    const std::vector<std::string> errors = Errors();
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[0].find(kIdsError), std::string::npos);
    EXPECT_NE(errors[1].find("Unknown usDiagTransportMode"), std::string::npos);
    EXPECT_EQ(errors[2], kNoResponse);
}

// The library's logs, named by the plug-in or by the log-configuration manager.
TEST_F(MobileStation, TheLogsAreNamedFromTheUutAndStartTimeAndDisabledOnlyByTrue) {
    struct LogCase {
        const char* disableText;
        const char* disableDlf;
        bool text;
        bool dlf;
    };
    const std::string textName = std::string(mobile_test::kUut) + "_" + mobile_test::kStart + "_KORA_Log_BRIX.txt";
    const std::string dlfName = std::string(mobile_test::kUut) + "_" + mobile_test::kStart + "_KORA_Log_BRIX_DLF.dlf";
    for (const LogCase& c : {LogCase{nullptr, nullptr, true, true}, LogCase{"True", nullptr, false, true},
                             LogCase{"true", "True", true, false}, LogCase{"TRUE", "False", true, true}}) {
        SCOPED_TRACE(std::string(c.disableText ? c.disableText : "-") + "/" + (c.disableDlf ? c.disableDlf : "-"));
        // The repository belongs to the session and outlasts the round, so both switches are
        // cleared before the row sets its own. A null in the row then really means an absent
        // entry.
        Repository().erase(KORA_RepositoryManager::KORA_REPOSITORY_DisableBRIX_Logging);
        Repository().erase(KORA_RepositoryManager::KORA_REPOSITORY_DisableBRIX_DLF_Logging);
        if (c.disableText)
            Repository().put(KORA_RepositoryManager::KORA_REPOSITORY_DisableBRIX_Logging, c.disableText, -1);
        if (c.disableDlf)
            Repository().put(KORA_RepositoryManager::KORA_REPOSITORY_DisableBRIX_DLF_Logging, c.disableDlf, -1);
        KORA_Device device(&session_, "MOBILE", "CONNECT=SERLINK:7", mobile_test::kUut, mobile_test::kStart);
        XRAL_HANDLE handle = Connection::GetHandle(&device, log_.get());
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(std::filesystem::exists(InFolder(textName)), c.text);
        EXPECT_EQ(std::filesystem::exists(InFolder(dlfName)), c.dlf);
        // Logs are stopped and the handle disconnected before the files are removed. The names are
        // the same in each round, so a file left behind would make the next existence check pass
        // or fail for the wrong reason.
        XRAL_StopLogging(handle);
        XRAL_StopDLF_Logging(handle);
        XRAL_DisconnectServer(handle);
        std::filesystem::remove(InFolder(textName));
        std::filesystem::remove(InFolder(dlfName));
    }
    EXPECT_TRUE(LogManager().GetFiles().empty());  // not managed: nothing handed over
}

TEST_F(MobileStation, AUutIdCannotMoveTheLogsOutOfTheFolder) {
    // The two ".." and the two backslashes give the six leading underscores, and the slash gives
    // the one between "evil" and "x". With no separator left, the result is a single file name
    // inside the folder.
    Repository().put(KORA_RepositoryManager::KORA_REPOSITORY_UUT_ID, "..\\..\\evil/x", -1);
    KORA_Device& device = Device("CONNECT=SERLINK:7");
    ASSERT_NE(Connection::GetHandle(&device, log_.get()), nullptr);
    EXPECT_TRUE(std::filesystem::exists(InFolder(std::string("______evil_x_") + mobile_test::kStart +
                                                 "_KORA_Log_BRIX.txt")));
}

TEST_F(MobileStation, AUutIdKeepsTheCharactersAFileNameHolds) {
    // The space, the "#" and the single dot all survive, so a dot is not replaced merely for being
    // a dot. The DLF log is checked here, the text log in the test above.
    Repository().put(KORA_RepositoryManager::KORA_REPOSITORY_UUT_ID, "SN 12#a.b", -1);
    KORA_Device& device = Device("CONNECT=SERLINK:7");
    ASSERT_NE(Connection::GetHandle(&device, log_.get()), nullptr);
    EXPECT_TRUE(std::filesystem::exists(InFolder(std::string("SN 12#a.b_") + mobile_test::kStart +
                                                 "_KORA_Log_BRIX_DLF.dlf")));
}

TEST_F(MobileStation, AManagedLogConfigurationNamesTheLogsAndIsToldWhenTheyEnd) {
    // Managed mode has to be set before GetHandle, because the names are asked for when the logs
    // are started.
    LogManager().m_ManagedMode = 1;
    KORA_Device& device = Device("CONNECT=SERLINK:7");
    State* state = GetAlgorithmState(&device);
    // The test stores the handle in the state itself, since ReleaseHandle works from the state and
    // clears the handle there.
    state->m_Handle = Connection::GetHandle(&device, log_.get());
    ASSERT_NE(state->m_Handle, nullptr);
    const auto& files = LogManager().GetFiles();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].kind, "BRIX");
    EXPECT_EQ(files[1].kind, "DLF");
    EXPECT_FALSE(files[0].finished);
    EXPECT_TRUE(std::filesystem::exists(InFolder(std::string(mobile_test::kUut) + "_" + mobile_test::kStart +
                                                 "_KORA_Log_BRIX.txt")));

    // Copied before the release, which sets the state's handle to null; the checks on the open
    // context still need the value.
    XRAL_HANDLE handle = state->m_Handle;
    Connection::ReleaseHandle(state, &device, log_.get());
    EXPECT_EQ(state->m_Handle, nullptr);
    EXPECT_EQ(device.m_MobileHandle, nullptr);
    EXPECT_TRUE(LogManager().GetFiles()[0].finished);
    EXPECT_TRUE(LogManager().GetFiles()[1].finished);
    // The context stays open: the next GetHandle connects again on it.
    EXPECT_NE(XRal_ResourceManager::FindContext(handle), nullptr);
    EXPECT_EQ(Connection::GetHandle(&device, log_.get()), handle);

    // The state's handle is already null by now, and the null device must be accepted without a
    // crash.
    Connection::ReleaseHandle(state, nullptr, log_.get());  // no device: nothing
}

// What the transport callbacks printed, captured in place of standard output.
std::mutex g_TraceLock;
// The sink adds to it and TakeTrace empties it, both under g_TraceLock, so a callback running on
// another thread cannot tear the text.
std::string g_Trace;
void CaptureTrace(char c) {
    std::lock_guard<std::mutex> lock(g_TraceLock);
    g_Trace.push_back(c);
}
// Taking the text also empties it in one locked step, so each call returns what was printed since
// the call before.
std::string TakeTrace() {
    std::lock_guard<std::mutex> lock(g_TraceLock);
    return std::exchange(g_Trace, {});
}

TEST_F(MobileStation, TheUserDefinedTransportRunsOverThePluginsOwnPort) {
    Connection::SetTraceSink(&CaptureTrace);
    // Drops what an earlier test may have left in the global buffer.
    TakeTrace();
    std::int32_t written = 0;
    std::int32_t count = 4;
    std::uint8_t bytes[4] = {1, 2, 3, 4};
    // With the port closed, the three callbacks must return the error code 1118 and print nothing.
    // Checking this first matters, because GetHandle below opens the port.
    ASSERT_FALSE(Connection::UserDefinedTransportOpen());
    EXPECT_EQ(Connection::TransportWrite(nullptr, 0, 4, bytes, &written), 1118);
    EXPECT_EQ(Connection::TransportRead(nullptr, 0, &count, bytes), 1118);
    EXPECT_EQ(Connection::TransportFlush(nullptr, 0), 1118);
    EXPECT_EQ(TakeTrace(), "");

    KORA_Device& device = Device("CONNECT=USER_DEFINED:7");
    XRAL_HANDLE handle = Connection::GetHandle(&device, log_.get());
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(Connection::UserDefinedTransportOpen());
    EXPECT_EQ(*TransportValue(), 2u);
    EXPECT_TRUE(HasInfo("Mobile: DiagTransportMode=USER_DEFINED"));
    EXPECT_TRUE(HasInfo("Mobile: OpenUserDefinedTransport(): OK"));
    EXPECT_TRUE(HasInfo("Mobile: XRAL_IsPhoneConnected(): OK"));
    EXPECT_TRUE(Errors().empty());
    std::uint32_t esn = 0;
    // A real request through the library needs a write and a read on the plug-in's port, which the
    // trace must then show as at least one "w" and one "r" and nothing else.
    EXPECT_EQ(XRAL_DIAG_READ_ESN_F(handle, &esn), 1);
    const std::string trace = TakeTrace();
    EXPECT_NE(trace.find('w'), std::string::npos);
    EXPECT_NE(trace.find('r'), std::string::npos);
    EXPECT_EQ(trace.find_first_not_of("wr"), std::string::npos);
    // The sink is static and would outlive this test, so it is put back before the next one runs.
    Connection::SetTraceSink(nullptr);
}

// The plug-in's port is set up as the handset's line: 115200 baud, 8N1, no
// flow control, RTS up and DTR down, reads that return at once.
TEST_F(MobileStation, ThePluginsPortHasTheHandsetsLineSettings) {
    // Opens the port without the library, so nothing else reads from it or changes its settings. 0
    // means success; a failure gives the system's error number, such as the 2 for COM9 below.
    ASSERT_EQ(Connection::OpenUserDefinedTransport(7), 0u);
    HANDLE port = Connection::UserDefinedTransportPort();
    ASSERT_NE(port, nullptr);
    DCB dcb{};
    ASSERT_TRUE(kora::win32::GetCommState(port, &dcb));
    EXPECT_EQ(dcb.BaudRate, 115200u);
    EXPECT_EQ(dcb.ByteSize, 8);
    EXPECT_EQ(dcb.Parity, NOPARITY);
    EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
    // Joining the four flags with "or" gives 0 only if each of them is off.
    EXPECT_EQ(dcb.fOutxCtsFlow | dcb.fOutxDsrFlow | dcb.fOutX | dcb.fInX, 0u);
    EXPECT_EQ(dcb.fDtrControl, static_cast<DWORD>(DTR_CONTROL_DISABLE));
    EXPECT_EQ(dcb.fRtsControl, static_cast<DWORD>(RTS_CONTROL_ENABLE));
    COMMTIMEOUTS timeouts{};
    ASSERT_TRUE(kora::win32::GetCommTimeouts(port, &timeouts));
    // This value together with zero totals is the Win32 combination for a read that returns at
    // once with whatever has already arrived.
    EXPECT_EQ(timeouts.ReadIntervalTimeout, MAXDWORD);
    EXPECT_EQ(timeouts.ReadTotalTimeoutMultiplier + timeouts.ReadTotalTimeoutConstant, 0u);
    // The limit for a write is the multiplier times the bytes plus the constant: 16 bytes may take
    // 16 * 1 + 50 = 66 ms.
    EXPECT_EQ(timeouts.WriteTotalTimeoutMultiplier, 1u);
    EXPECT_EQ(timeouts.WriteTotalTimeoutConstant, 50u);
    // Both start at the opposite of the expected value, so a call that left them untouched would
    // be noticed.
    bool rts = false;
    bool dtr = true;
    ASSERT_TRUE(kora::win32::SerialControlLines(port, &rts, &dtr));
    EXPECT_TRUE(rts);
    EXPECT_FALSE(dtr);
    // Nothing has arrived: a read returns at once with no bytes and no trace.
    Connection::SetTraceSink(&CaptureTrace);
    TakeTrace();
    std::uint8_t buffer[16];
    // The count goes in as the room in the buffer and comes back as the bytes read, here from 16
    // to 0. An empty read is still a success and not the closed-port error.
    std::int32_t count = sizeof buffer;
    EXPECT_EQ(Connection::TransportRead(nullptr, 0, &count, buffer), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(TakeTrace(), "");
    Connection::SetTraceSink(nullptr);
    Connection::CloseUserDefinedTransport();
    EXPECT_EQ(Connection::UserDefinedTransportPort(), nullptr);
}

TEST_F(MobileStation, AUserDefinedPortThatCannotOpenMakesNoConnection) {
    KORA_Device& device = Device("CONNECT=USER_DEFINED:9");  // nothing behind COM9
    // Opening directly shows the system's number for the failure, which GetHandle turns into log
    // lines and a null handle.
    EXPECT_EQ(Connection::OpenUserDefinedTransport(9), 2u);  // file not found
    EXPECT_EQ(Connection::GetHandle(&device, log_.get()), nullptr);
    EXPECT_FALSE(Connection::UserDefinedTransportOpen());
    const std::vector<std::string> errors = Errors();
    // The lines run from the cause to the outcome: the port and its missing mapping, the transport
    // that did not open, then the general no-response line.
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0].rfind("Mobile: COM9 cannot be opened: COM9 has no mapping", 0), 0u) << errors[0];
    EXPECT_NE(errors[1].find("Mobile: OpenUserDefinedTransport() Error"), std::string::npos);
    EXPECT_EQ(errors[2], kNoResponse);
    // A second open of the plug-in's port closes the first one.
    EXPECT_EQ(Connection::OpenUserDefinedTransport(7), 0u);
    // The port is left open here; TearDown closes it after the library has let go of its contexts.
    EXPECT_EQ(Connection::OpenUserDefinedTransport(7), 0u);
}

}  // namespace
