// The equipment-communication manager: Handle_Get over every kind of device
// configuration string, the handle table, the SCPI I/O entries, the equipment
// log byte for byte, and the port and calibration-path readers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "KORA_Device.h"
#include "KORA_Exception.h"
#include "KORA_RepositoryManager.h"
#include "KORA_Session.h"
#include "KORA_TestManager.h"
#include "KORA_Utility_Vantor_Equipment_Communication_Manager.h"
#include "equipcomm_test_support.h"
#include "kora/instrument_endpoints.h"
#include "kora/win32_time.h"
#include "kora/winpath.h"
#include "kora_test/line_server.h"
#include "kora_test/log_capture.h"
#include "kora_test/planted_files.h"
#include "kora_test/scoped_env.h"
#include "kora_test/scripted_instrument.h"
#include "kora_test/test_files.h"

namespace {

namespace fs = std::filesystem;
namespace ki = kora::instruments;
using Manager = KORA_Utility_Vantor_Equipment_Communication_Manager;
using equipcomm_test::StandInFaults;
using equipcomm_test::Loaded;
using equipcomm_test::UserLibrary;
using kora_test::AnswerQueries;
using kora_test::ScriptedInstrument;
using Texts = std::vector<std::string>;

// 2026-01-01 00:12:34.567 UTC: log times read "12:34:567".
constexpr std::int64_t kWallClockMs = 1767226354567;

// An error report without the line number after its last ','.
std::string WithoutLine(const std::string& report) {
    // The text is cut only when nothing but digits follows the last comma: "...Handle_Get,123"
    // becomes "...Handle_Get,", while "..., in CEquipCommTL_VISA::CheckSessionStatus" stays whole.
    // A text that already ends in a comma comes back unchanged, so expected texts can go through
    // the same function.
    const std::size_t comma = report.rfind(',');
    const bool numbered = comma != std::string::npos && report.find_first_not_of("0123456789", comma + 1) == std::string::npos;
    return numbered ? report.substr(0, comma + 1) : report;
}

Texts WithoutLines(const Texts& reports) {
    Texts texts;
    for (const std::string& report : reports)
        texts.push_back(WithoutLine(report));
    return texts;
}

const std::string kGetFunction = ": Function,Line: KORA_Utility_Vantor_Equipment_Communication_Manager::Handle_Get,";
const std::string kParseFunction =
    ": Function,Line: KORA_Utility_Vantor_Equipment_Communication_Manager::ParseGPIBAddress,";

// How many descriptors of this process are open on the file.
int OpenDescriptors(const fs::path& path) {
    int count = 0;
    std::error_code ignored;
    // The links under /proc/self/fd hold resolved paths, so the path is resolved as well;
    // otherwise a scratch folder reached through a symbolic link would never match. The weak form
    // also accepts a file that does not exist.
    const fs::path file = fs::weakly_canonical(path, ignored);
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd", ignored)) {
        // A file removed while it is open does not count, because Linux adds " (deleted)" to the
        // target of its link.
        if (fs::read_symlink(entry.path(), ignored) == file)
            ++count;
    }
    return count;
}

// The text of the KORA_Exception the call throws (its code must be 0); empty
// when it throws none.
template <class Call>
std::string Thrown(Call call) {
    // Exceptions of other types pass through and fail the calling test. As an empty result means
    // that nothing was thrown, an exception with an empty text could not be told from success.
    try {
        call();
    } catch (const KORA_Exception& error) {
        EXPECT_EQ(error.get_ExceptionCode(), 0);
        return error.get_ExceptionText();
    }
    return {};
}

// Each test gets its own scratch folder, log capture and session. The log services are pointed at
// the folder, and the devices carry a fixed unit name and start time, so the manager's equipment
// log lands at the path LogFile() gives. The helpers below wrap the manager's raw buffer calls.
class ManagerTest : public ::testing::Test {
  protected:
    // TZ is set while the members are built, before the body runs, so tzset() already reads UTC.
    // The minutes and seconds expected in the log depend on this in zones whose offset is not a
    // whole number of hours.
    ManagerTest() : timezone_("TZ", "UTC") {
        tzset();
        log.services->SetSourceFolderName(kora::win32::NativeToWindowsPath(folder.Root().string()));
    }
    ~ManagerTest() override { tzset(); }

    KORA_Device* Device(const std::string& configuration) {
        // The fixture owns the device, so a test can write Device(...) inside a call and the
        // pointer stays good until the test ends. Growing the vector moves the owning pointers,
        // not the devices.
        devices_.push_back(std::make_unique<KORA_Device>(&session, "KORA_DEVICE_TEST", configuration, "UUT1",
                                                         "20260101_001200"));
        return devices_.back().get();
    }
    // The name joins the unit and the start time that Device() passes; a change to either there
    // must be made here too.
    fs::path LogFile() const { return folder.Root() / "UUT1_20260101_001200_KORA_Log_EQUIP.txt"; }
    std::string LogText() const { return kora_test::ReadFileBytes(LogFile()); }
    void Put(const std::string& key, const std::string& value) {
        KORA_RepositoryManager::getRepositoryObject(&session)->put(key, value, -1);
    }
    static bool Write(int handle, const std::string& command) {
        // The manager takes a writable char pointer, so the command is copied into a string whose
        // data ends in a NUL.
        std::string text = command;
        return Manager::Equipment_WriteTo(handle, text.data());
    }
    static std::string Read(int handle, std::int32_t size = 256) {
        // The filler shows what the manager did. If it leaves the buffer alone, no NUL is found
        // and the whole filler comes back, which cannot be mistaken for an empty answer. The
        // result of the call is dropped here; tests that need it call Equipment_ReadFrom
        // themselves.
        std::string buffer(static_cast<std::size_t>(size), '\x7f');
        Manager::Equipment_ReadFrom(handle, buffer.data(), size);
        return buffer.substr(0, buffer.find('\0'));
    }

    StandInFaults faults;
    kora_test::ScopedEnv timezone_;
    kora_test::ScratchFolder folder;
    kora_test::LogCapture log;
    KORA_Session session;
    // Declared after the session so that it is destroyed first: the devices hold a pointer to that
    // session.
    std::vector<std::unique_ptr<KORA_Device>> devices_;
};

TEST_F(ManagerTest, HandleGetOpensTheTransportTheStringNames) {
    // Each resource answers with a text of its own, so the answer to *IDN? proves which transport
    // the handle was given. The a=b in the VISA name checks that only the first '=' of the item
    // separates the prefix.
    ScriptedInstrument gpib("GPIB0::20::INSTR", AnswerQueries("SIM,GPIB\n"));
    ScriptedInstrument visa("TCPIP0::a=b::inst0::INSTR", AnswerQueries("SIM,VISA\n"));
    ScriptedInstrument serial("ASRL2::INSTR", AnswerQueries("SIM,ASRL\n"));
    struct Case {
        std::string configuration;
        const char* answer;
        std::string library;  // the user library the handle goes through, if any
    };
    // In the last row the library is one that Handle_Get refuses when it stands in the third item,
    // so a working handle proves that the second item was not taken for a library.
    const Case cases[] = {
        {"GPIB=GPIB0::20::INSTR|RF_PORT_ID=RF1C", "SIM,GPIB", ""},
        {"CONNECT=GPIB::20::INSTR", "SIM,GPIB", ""},
        {"GPIB0::20::INSTR", "SIM,GPIB", ""},
        {"VISA=TCPIP0::a=b::inst0::INSTR|RF_PORT_ID=RF1C", "SIM,VISA", ""},
        {"GPIB0::20::INSTR|RF_PORT_ID=RF1C|USRDLL=" + UserLibrary("full"), "SIM,GPIB", UserLibrary("full")},
        {"VISA=ASRL2::INSTR|x|USRDLL=" + UserLibrary("full"), "SIM,ASRL", UserLibrary("full")},
        // A USRDLL in item 2 is not looked at.
        {"GPIB0::20::INSTR|USRDLL=" + UserLibrary("missing_export"), "SIM,GPIB", ""},
    };
    for (const Case& c : cases) {
        int handle = Manager::Handle_Get(Device(c.configuration), log.get());
        ASSERT_NE(handle, 0) << c.configuration;
        // This also checks the release in the round before: the library must be gone from the
        // process again when a row without one follows a row that used it.
        EXPECT_EQ(Loaded(UserLibrary("full")), !c.library.empty()) << c.configuration;
        Write(handle, "*IDN?");
        EXPECT_EQ(Read(handle), c.answer) << c.configuration;
        Manager::Handle_Release(&handle, Device(c.configuration), log.get());
        EXPECT_EQ(handle, 0);
    }
    // The streamed part runs only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
}

TEST_F(ManagerTest, WhatCannotBeOpenedIsReported) {
    kora::win32::ManualClock clock;  // the GPIB retry pause passes at once
    const std::string gpibForm = "], expected format:GPIBx::y::z::INSTR or GPIBx::y::INSTR";
    struct Case {
        std::string configuration;
        Texts errors;
        const char* thrown;  // null: Handle_Get returns 0
        bool logOpened;
    };
    // Two kinds of failure are told apart. An unknown prefix is found after the log was opened,
    // and Handle_Get returns 0. A transport that cannot be opened makes it throw, and no log file
    // exists yet. The row "20" reports twice: the parser complains and leaves the numbers at -1,
    // then the open with those numbers fails. In the row for address 21 the error names
    // GPIB0::21::0::INSTR, as a primary address carries secondary 0.
    const Case cases[] = {
        {"gpib=GPIB0::20::INSTR",
         {"********** Unknown Connection String [gpib=GPIB0::20::INSTR], expected format: GPIB=EquipmentAddress or "
          "VISA=EquipmentAddress " + kGetFunction},
         nullptr, true},
        {"20",
         {"********** Unknown GPIB Connection String [20" + gpibForm + kParseFunction,
          "GENERAL_GPIB_INTERFACE_ERROR:Interface board not installed or properly configured"},
         "Invalid GPIB communications", false},
        {"",
         {"********** Unknown GPIB Connection String [" + gpibForm + kParseFunction,
          "GENERAL_GPIB_INTERFACE_ERROR:Interface board not installed or properly configured"},
         "Invalid GPIB communications", false},
        {"GPIB=GPIB0::21::INSTR",
         {"GENERAL_GPIB_INTERFACE_ERROR:Device not found or online at address GPIB0::21::0::INSTR"},
         "Invalid GPIB communications", false},
        {"VISA=GPIB0::9::INSTR",
         {"GENERAL_EXCEPTION:Cannot open VISA instrument session named: GPIB0::9::INSTR, in "
          "CEquipCommTL_VISA::CheckSessionStatus"},
         "Invalid VISA communications", false},
        {"VISA=ASRL2::INSTR|a|USRDLL=" + UserLibrary("tcpip_only"),
         {"GENERAL_EXCEPTION:Failed to create user transport driver session."},
         "Invalid VISA communications", false},
        {"GPIB0::20::INSTR|a|USRDLL=" + UserLibrary("missing_export"),
         {"GENERAL_EXCEPTION:One or more required interfaces are not exported from the user DLL."},
         "Invalid GPIB communications", false},
    };
    for (const Case& c : cases) {
        // The reports and the log file of the row before must go first, or logOpened would be
        // judged by a file that an earlier row made.
        log.Clear();
        fs::remove(LogFile());
        // Neither a handle nor the 0 of a refused string, so the check for 0 below proves that
        // Handle_Get really returned it.
        int handle = -1;
        const std::string thrown = Thrown([&] { handle = Manager::Handle_Get(Device(c.configuration), log.get()); });
        EXPECT_EQ(WithoutLines(log.Errors()), WithoutLines(c.errors)) << c.configuration;
        EXPECT_EQ(thrown, c.thrown != nullptr ? c.thrown : "") << c.configuration;
        if (c.thrown == nullptr) {
            EXPECT_EQ(handle, 0) << c.configuration;
        }
        EXPECT_EQ(fs::exists(LogFile()), c.logOpened) << c.configuration;
        // One code is expected for each report, and each must be 0.
        EXPECT_EQ(log.ErrorCodes(), std::vector<int>(c.errors.size(), 0)) << c.configuration;
    }

    log.Clear();
    // A null device is treated like an unknown string: a report and handle 0, with no exception.
    EXPECT_EQ(Manager::Handle_Get(nullptr, log.get()), 0);
    EXPECT_EQ(WithoutLines(log.Errors()),
              Texts{"********** Unknown Configure Information. Either the information is incorrect or the configure "
                    "XML file doesn't exist " + kGetFunction});
}

TEST_F(ManagerTest, AnUnreadableGpibNumberFailsBeforeTheBus) {
    // The armed failure works as a tripwire. It is used up by the first device open, so finding it
    // still armed after the loop proves that the three addresses were refused before the bus was
    // touched.
    ki::FailNextGpibDeviceOpens(1, 0, false);  // an ibdev would take this
    // 4294967296 is 2 to the power of 32 and would become address 0 if it were cut to 32 bits, so
    // it has to be refused as out of range. The third address fails on its board number.
    for (const std::string address : {"GPIB0::abc::INSTR", "GPIB0::4294967296::INSTR", "GPIBx::1::2::INSTR"}) {
        log.Clear();
        EXPECT_EQ(Thrown([&] { Manager::Handle_Get(Device(address), log.get()); }), "Invalid GPIB communications")
            << address;
        ASSERT_FALSE(log.Errors().empty());
        // Searching backwards from position 0 can match only at the start, so this tests a prefix.
        // The parser's report must also be the last one, with no bus error after it.
        EXPECT_EQ(log.Errors().back().rfind("********** Unknown GPIB Connection String [" + address + "]", 0), 0u);
    }
    EXPECT_TRUE(ki::TakeGpibDeviceOpenFailure().fail);  // no ibdev was made
    EXPECT_FALSE(fs::exists(LogFile()));
}

TEST_F(ManagerTest, HandlesAreNeverReusedAndDeadOnesDoNothing) {
    ScriptedInstrument gpib("GPIB0::20::INSTR", AnswerQueries("1\n"));
    int first = Manager::Handle_Get(Device("GPIB0::20::INSTR"), log.get());
    int second = Manager::Handle_Get(Device("GPIB0::20::INSTR"), log.get());
    EXPECT_NE(first, 0);
    EXPECT_NE(second, 0);
    EXPECT_NE(first, second);
    // Handle_Release sets the variable it is given to 0, so the old number is kept here to be
    // tried later.
    const int released = first;
    Manager::Handle_Release(&first, Device("GPIB0::20::INSTR"), log.get());
    // Opened after a release, because that is when a table that gives numbers out again would
    // return the freed one.
    int third = Manager::Handle_Get(Device("GPIB0::20::INSTR"), log.get());
    EXPECT_NE(third, released);
    EXPECT_NE(third, second);

    // An answer waits at the instrument, so a read through a dead handle that still reached the
    // bus would take it. The six pending bytes checked after the loop are these five letters and
    // the newline.
    gpib.Reply("stale\n");
    const std::size_t logged = LogText().size();
    // Three ways to be dead: the null handle, one already released, and a number that was not
    // given out here.
    for (const int dead : {0, released, 0x7ffffff0}) {
        EXPECT_FALSE(Write(dead, "*RST")) << dead;
        std::string text(256, '\x7f');
        EXPECT_FALSE(Manager::Equipment_ReadFrom(dead, text.data(), 256)) << dead;
        EXPECT_EQ(text, std::string(256, '\x7f')) << dead;  // the buffer is left as it was
        unsigned char buffer[8];
        // Starts at a value other than 0 to prove that BinRead resets the count even when it
        // fails.
        int count = 5;
        EXPECT_FALSE(Manager::BinRead(dead, buffer, sizeof buffer, count));
        EXPECT_EQ(count, 0);
        Manager::Equipment_Clear(dead);
        Manager::Equipment_SetTimeOut(dead, 1);
    }
    EXPECT_TRUE(gpib.Messages().empty());
    EXPECT_EQ(gpib.Replies().PendingBytes(), 6u);
    EXPECT_EQ(LogText().size(), logged);

    // A 0 handle only closes the session's log.
    int none = 0;
    Manager::Handle_Release(&none, Device("GPIB0::20::INSTR"), log.get());
    EXPECT_EQ(log.services->GetEquipLogFile(), nullptr);
    // The handle itself still works: the command reaches the instrument, but with the session's
    // log closed the file does not grow.
    Write(second, "*CLS");
    EXPECT_EQ(LogText().size(), logged);
    EXPECT_EQ(gpib.Messages(), Texts{"*CLS"});
    Manager::Handle_Release(&second, Device("GPIB0::20::INSTR"), log.get());
    Manager::Handle_Release(&third, Device("GPIB0::20::INSTR"), log.get());
}

TEST_F(ManagerTest, TheLogHoldsEveryWriteAndTextReadByteForByte) {
    // The clock stands still, so each record below carries the same time and the whole file can be
    // compared at once.
    kora::win32::ManualClock clock(0, kWallClockMs);
    ScriptedInstrument gpib("GPIB0::20::INSTR", nullptr);
    int handle = Manager::Handle_Get(Device("GPIB=GPIB0::20::INSTR"), log.get());
    ASSERT_NE(handle, 0);
    EXPECT_NE(log.services->GetEquipLogFile(), nullptr);

    Write(handle, "*CLS;*OPC?");
    // The log splits a command at ';' and drops empty pieces, so this gives two log lines, CONF:A;
    // and CONF:B;. The instrument still receives the text unchanged, as the check of its messages
    // shows.
    Write(handle, "CONF:A;;CONF:B;");
    Write(handle, "*RST");
    // Long enough to show that neither the transport nor the log cuts a command at some fixed
    // buffer size.
    const std::string longPiece(50000, 'p');
    Write(handle, longPiece);
    gpib.Reply("1\n");
    EXPECT_EQ(Read(handle), "1");
    gpib.Reply("1\r\n");
    // Only the final newline is taken off an answer; a carriage return stays in the caller's text
    // and in the log. The log then ends the record with a newline of its own.
    EXPECT_EQ(Read(handle), "1\r");
    gpib.Reply("\n");
    EXPECT_EQ(Read(handle), "");
    gpib.Reply(std::string(100, 'a') + "\n");
    // A buffer of 64 holds 63 characters and the NUL, and the log records what the caller got, not
    // the 100 characters that were sent.
    EXPECT_EQ(Read(handle, 64), std::string(63, 'a'));
    // Binary reads, clears and time-outs are not logged.
    gpib.Reply("bin\n");
    unsigned char buffer[16];
    int count = 0;
    EXPECT_TRUE(Manager::BinRead(handle, buffer, sizeof buffer, count));
    // The four bytes are "bin" and its newline, which a binary read keeps. They also show that the
    // 37 characters that did not fit the read before do not turn up here; those would have filled
    // the buffer of 16.
    EXPECT_EQ(count, 4);
    Manager::Equipment_Clear(handle);
    Manager::Equipment_SetTimeOut(handle, 5);

    EXPECT_EQ(gpib.Messages(), (Texts{"*CLS;*OPC?", "CONF:A;;CONF:B;", "*RST", longPiece}));
    // The expected text has eight records, four writes and four text reads, with nothing for the
    // binary read, the clear or the time-out set after them.
    EXPECT_EQ(LogText(), "---WRITE---\n12:34:567\t*CLS;\n*OPC?;\n"
                         "---WRITE---\n12:34:567\tCONF:A;\nCONF:B;\n"
                         "---WRITE---\n12:34:567\t*RST;\n"
                         "---WRITE---\n12:34:567\t" + longPiece + ";\n"
                         "---READ---\n12:34:567\t1\n"
                         "---READ---\n12:34:567\t1\r\n"
                         "---READ---\n12:34:567\t\n"
                         "---READ---\n12:34:567\t" + std::string(63, 'a') + "\n");
    Manager::Handle_Release(&handle, Device("GPIB=GPIB0::20::INSTR"), log.get());
    // Releasing the handle must close the log stream too, or the process would keep a descriptor
    // for each session.
    EXPECT_EQ(OpenDescriptors(LogFile()), 0);
}

TEST_F(ManagerTest, AnAnswerCutByTheTimeOutIsAFailedReadAndItsTextIsLogged) {
    kora::win32::ManualClock clock;
    // Waiting moves the manual clock forward, so the read that gets no end reaches its time-out
    // without a real delay.
    clock.SetWaitsAdvance(true);
    // The same rules are checked over both transports, since each has its own way of noticing a
    // time-out.
    for (const std::string resource : {"GPIB0::20::INSTR", "TCPIP0::tester::inst0::INSTR"}) {
        SCOPED_TRACE(resource);
        ScriptedInstrument tester(resource, nullptr);
        const std::string configuration = (resource.rfind("GPIB", 0) == 0 ? "GPIB=" : "VISA=") + resource;
        int handle = Manager::Handle_Get(Device(configuration), log.get());
        ASSERT_NE(handle, 0);
        log.Clear();
        std::string buffer(64, '\x7f');
        // A whole answer comes first, to prove that the handle works and that the failure below is
        // due to the cut answer alone.
        tester.Reply("1,2\n");
        EXPECT_TRUE(Write(handle, "FETC?"));
        EXPECT_TRUE(Manager::Equipment_ReadFrom(handle, buffer.data(), 64));
        tester.Reply("0,23.5,-0.25", false);  // its end never comes
        EXPECT_FALSE(Manager::Equipment_ReadFrom(handle, buffer.data(), 64));
        // The text that came is the caller's to see, and is logged.
        EXPECT_EQ(buffer.substr(0, buffer.find('\0')), "0,23.5,-0.25");
        EXPECT_NE(LogText().find("\t0,23.5,-0.25\n"), std::string::npos) << LogText();
        // The report counts what arrived: "0,23.5,-0.25" has 12 characters. It names the resource
        // without the GPIB= or VISA= prefix, and the commas inside the answer survive because only
        // the number after the last comma is cut.
        EXPECT_EQ(
            WithoutLines(log.Errors()),
            Texts{"********** Read from [" + resource +
                  "] failed: no whole answer within the time-out, 12 characters received [0,23.5,-0.25] : "
                  "Function,Line: KORA_Utility_Vantor_Equipment_Communication_Manager::Equipment_ReadFrom,"});
        // A time-out loses no connection: the next answer comes whole.
        EXPECT_FALSE(Manager::Equipment_ConnectionLost(handle));
        tester.Reply("1\n");
        EXPECT_EQ(Read(handle), "1");
        // Still the one report from the cut answer, so the good read after it added none.
        EXPECT_EQ(log.Errors().size(), 1u);
        Manager::Handle_Release(&handle, Device(configuration), log.get());
    }
}

TEST_F(ManagerTest, ALostConnectionIsNamedOnceAndFailsEveryLaterExchangeAtOnce) {
    // Half an answer to BYE?, then the tester's end closes, as a killed one's does.
    kora_test::LineServer server([](const std::string& line) {
        if (line == "*IDN?")
            return kora_test::LineServer::Answer{{"SIM\n"}};
        if (line == "BYE?")
            return kora_test::LineServer::Answer{{"1,2"}, 0, true};
        // Other lines get no answer; the test sends none, and the count of received lines at the
        // end would show one.
        return kora_test::LineServer::Answer{};
    });
    const std::string port = std::to_string(server.port());
    // Maps the GPIB address to the server's port, so the GPIB transport meets the same closing
    // connection as the VISA socket.
    kora_test::ScopedEnv gpibDevices(ki::GPIB_DEVICES_VARIABLE, "GPIB0::9::INSTR=" + port);
    const std::string socket = "TCPIP0::127.0.0.1::" + port + "::SOCKET";
    const std::pair<std::string, std::string> cases[] = {
        {"VISA=" + socket + "|RF_PORT_ID=RF1C", socket},
        {"GPIB=GPIB0::9::INSTR", "GPIB0::9::INSTR"},
    };
    for (const auto& [configuration, resource] : cases) {
        SCOPED_TRACE(configuration);
        // The server is shared by both rows and keeps its lines, so each row counts from where it
        // starts.
        const std::size_t received = server.Lines().size();
        int handle = Manager::Handle_Get(Device(configuration), log.get());
        ASSERT_NE(handle, 0);
        log.Clear();
        EXPECT_TRUE(Write(handle, "*IDN?"));
        EXPECT_EQ(Read(handle), "SIM");
        EXPECT_FALSE(Manager::Equipment_ConnectionLost(handle));
        EXPECT_TRUE(Write(handle, "BYE?"));
        std::string buffer(64, '\0');
        EXPECT_FALSE(Manager::Equipment_ReadFrom(handle, buffer.data(), 64));
        // The part that arrived before the close is still handed to the caller, although the read
        // fails.
        EXPECT_EQ(buffer.substr(0, buffer.find('\0')), "1,2");
        EXPECT_TRUE(Manager::Equipment_ConnectionLost(handle));
        EXPECT_EQ(
            WithoutLines(log.Errors()),
            Texts{"********** connection to the tester lost: [" + resource +
                  "] closed or reset the connection; nothing more is sent or read through this handle : "
                  "Function,Line: KORA_Utility_Vantor_Equipment_Communication_Manager::Equipment_ReadFrom,"});

        // From now on nothing goes to the transport and nothing more is said.
        const std::size_t logged = LogText().size();
        EXPECT_FALSE(Write(handle, "*IDN?"));
        // This differs from a dead handle, which leaves the buffer alone. Read() fills the buffer
        // first, so an empty result means the manager put a NUL at its start.
        EXPECT_EQ(Read(handle), "");  // no answer, rather than what the buffer held
        unsigned char bytes[8];
        int count = 5;
        EXPECT_FALSE(Manager::BinRead(handle, bytes, sizeof bytes, count));
        EXPECT_EQ(count, 0);
        Manager::Equipment_Clear(handle);
        Manager::Equipment_SetTimeOut(handle, 1);
        // The loss was reported by the read that met it. The calls since then fail without a
        // second report, so a long test sequence does not flood the log.
        EXPECT_EQ(log.Errors().size(), 1u);
        EXPECT_EQ(LogText().size(), logged);
        Manager::Handle_Release(&handle, Device(configuration), log.get());
        // Two lines, *IDN? and BYE?, are what the server saw of this handle. The *IDN? written
        // after the loss did not reach it.
        EXPECT_EQ(server.Lines().size(), received + 2);
    }
    // One connection for each row: the manager does not reconnect by itself after a loss.
    EXPECT_EQ(server.Connections(), 2);
}

TEST_F(ManagerTest, ALengthBoundsTheLoggedText) {
    ScriptedInstrument gpib("GPIB0::20::INSTR", nullptr);
    int handle = Manager::Handle_Get(Device("GPIB0::20::INSTR"), log.get());
    // With no NUL to stop at, a writer that ignored the length would run past the array. The
    // second command makes a wrong bound visible, as CLS would appear in the message or in the
    // log.
    char command[] = {'*', 'R', 'S', 'T', '*', 'C', 'L', 'S'};  // no NUL
    Manager::Equipment_WriteTo(handle, command, 4);
    EXPECT_EQ(gpib.Messages(), Texts{"*RST"});
    EXPECT_NE(LogText().find("\t*RST;\n"), std::string::npos) << LogText();
    EXPECT_EQ(LogText().find("CLS"), std::string::npos);
    Manager::Handle_Release(&handle, Device("GPIB0::20::INSTR"), log.get());
}

TEST_F(ManagerTest, TheRepositorySwitchTurnsTheLogOff) {
    ScriptedInstrument gpib("GPIB0::20::INSTR", AnswerQueries("1\n"));
    // Set before Handle_Get, because that is where the log is opened. The second half of the test
    // changes the value and gets a new handle, which follows the new value within the same
    // session.
    Put(KORA_RepositoryManager::KORA_REPOSITORY_DisableEQUIP_Logging, "True");
    int handle = Manager::Handle_Get(Device("GPIB0::20::INSTR"), log.get());
    ASSERT_NE(handle, 0);
    Write(handle, "*OPC?");
    EXPECT_EQ(Read(handle), "1");
    EXPECT_EQ(log.services->GetEquipLogFile(), nullptr);
    EXPECT_FALSE(fs::exists(LogFile()));
    Manager::Handle_Release(&handle, Device("GPIB0::20::INSTR"), log.get());

    // Only "True" itself switches it off.
    Put(KORA_RepositoryManager::KORA_REPOSITORY_DisableEQUIP_Logging, "true");
    handle = Manager::Handle_Get(Device("GPIB0::20::INSTR"), log.get());
    // The file did not exist after the first handle, so its presence now comes from this one.
    EXPECT_TRUE(fs::exists(LogFile()));
    Manager::Handle_Release(&handle, Device("GPIB0::20::INSTR"), log.get());
}

TEST_F(ManagerTest, InManagedModeTheHostNamesAndTakesTheLog) {
    ScriptedInstrument gpib("GPIB0::20::INSTR", nullptr);
    KORA_LogConfigurationManager* lcm = KORA_TestManager::GetTestManager(&session)->GetLCMHandle();
    lcm->m_ManagedMode = 1;
    // These names replace the unit and start time of the device, so the log is expected under the
    // host's name and not at LogFile().
    lcm->SetNaming(kora::win32::NativeToWindowsPath(folder.Root().string()), "HOSTUUT", "START");
    int handle = Manager::Handle_Get(Device("GPIB0::20::INSTR"), log.get());
    Write(handle, "*RST");
    const fs::path hostFile = folder.Root() / "HOSTUUT_START_KORA_Log_EQUIP.txt";
    EXPECT_NE(kora_test::ReadFileBytes(hostFile).find("*RST;"), std::string::npos);
    EXPECT_FALSE(fs::exists(LogFile()));
    ASSERT_EQ(lcm->GetFiles().size(), 1u);
    // The host learns of the file when it is opened, and the entry is marked finished only once
    // the release has closed the stream.
    EXPECT_FALSE(lcm->GetFiles().front().finished);
    Manager::Handle_Release(&handle, Device("GPIB0::20::INSTR"), log.get());
    EXPECT_TRUE(lcm->GetFiles().front().finished);
}

TEST_F(ManagerTest, ASecondHandleOfTheSessionReplacesTheStreamAndTheFirstReleaseClosesIt) {
    ScriptedInstrument gpib("GPIB0::20::INSTR", nullptr);
    int first = Manager::Handle_Get(Device("GPIB0::20::INSTR"), log.get());
    Write(first, "ONE");
    int second = Manager::Handle_Get(Device("GPIB0::20::INSTR"), log.get());
    // The session has one log stream, shared by its handles. Opening it for the second handle must
    // close the one before, or a descriptor would leak with each further handle.
    EXPECT_EQ(OpenDescriptors(LogFile()), 1);  // the replaced stream was closed
    EXPECT_NE(log.services->GetEquipLogFile(), nullptr);
    // The first handle writes through the stream the second one opened, so both end up in the same
    // file in the order of the calls.
    Write(first, "TWO");
    Write(second, "THREE");
    const std::string text = LogText();
    // ONE was written before the second open, so finding it here also proves that the log is
    // reopened for appending and not emptied.
    EXPECT_LT(text.find("ONE;"), text.find("TWO;"));
    EXPECT_LT(text.find("TWO;"), text.find("THREE;"));

    Manager::Handle_Release(&first, Device("GPIB0::20::INSTR"), log.get());
    EXPECT_EQ(OpenDescriptors(LogFile()), 0);
    EXPECT_EQ(log.services->GetEquipLogFile(), nullptr);
    Write(second, "FOUR");
    // The first release closed the shared stream, so FOUR reaches the instrument but the file
    // stays as it was.
    EXPECT_EQ(LogText(), text);  // the session's remaining handle is not logged
    EXPECT_EQ(gpib.Messages(), (Texts{"ONE", "TWO", "THREE", "FOUR"}));
    Manager::Handle_Release(&second, Device("GPIB0::20::INSTR"), log.get());
}

// A link, a FIFO or a folder at the log name, planted before the first open
// or between two opens of the session: Handle_Get reports the file and why
// and throws, so the step fails; nothing is written through the name.
TEST_F(ManagerTest, ALogNameWithSomethingPlantedFailsHandleGet) {
    ScriptedInstrument gpib("GPIB0::20::INSTR", nullptr);
    for (const kora_test::Planted planted : kora_test::AllPlanted()) {
        for (const bool betweenOpens : {false, true}) {
            SCOPED_TRACE(std::string(kora_test::PlantedName(planted)) + (betweenOpens ? " between opens" : ""));
            int first = 0;
            if (betweenOpens) {
                first = Manager::Handle_Get(Device("GPIB0::20::INSTR"), log.get());
                ASSERT_NE(first, 0);
                Write(first, "ONE");
                // The name has to be free for the plant. On Linux a removed file lives on while a
                // stream holds it, so the first handle is still logging when the second open is
                // tried.
                fs::remove(LogFile());  // the open stream keeps its own file
            }
            const kora_test::PlantedFile plant(planted, LogFile());
            log.Clear();
            std::string thrown;
            {
                // Opening a FIFO can block until its other end is opened, so the guard keeps a
                // wrong open from hanging the whole test run.
                const kora_test::HangGuard guard(5);
                thrown = Thrown([&] { Manager::Handle_Get(Device("GPIB0::20::INSTR"), log.get()); });
            }
            // The exception carries the path as well as the report, so a step that shows only the
            // exception still tells which file is in the way.
            EXPECT_NE(thrown.find(LogFile().string()), std::string::npos) << thrown;
            ASSERT_EQ(log.Errors().size(), 1u);
            const std::string report = log.Errors().front();
            EXPECT_NE(report.find(LogFile().string()), std::string::npos) << report;
            EXPECT_NE(report.find(kora_test::PlantedReason(planted)), std::string::npos) << report;
            EXPECT_EQ(WithoutLine(report).substr(0, 10), "**********");
            EXPECT_NE(report.find(kGetFunction), std::string::npos) << report;
            // After a refused open the session has no stream at all, not even the earlier one from
            // the first handle.
            EXPECT_EQ(log.services->GetEquipLogFile(), nullptr);
            if (first != 0)
                Write(first, "TWO");  // the first stream was closed: not logged anywhere
            EXPECT_TRUE(plant.Untouched());
            // In the rounds without an earlier open this is a 0 handle, which the release accepts.
            Manager::Handle_Release(&first, Device("GPIB0::20::INSTR"), log.get());
            fs::remove(LogFile());
        }
    }
}

// Any other failure to open the log (no such folder) means no log, as before.
TEST_F(ManagerTest, ALogThatCannotBeOpenedOtherwiseMeansNoLog) {
    ScriptedInstrument gpib("GPIB0::20::INSTR", nullptr);
    // Overrides the folder set by the fixture with one that was not created, so the open fails for
    // an ordinary reason and not because of what stands at the name.
    log.services->SetSourceFolderName(kora::win32::NativeToWindowsPath((folder.Root() / "missing").string()));
    int handle = Manager::Handle_Get(Device("GPIB0::20::INSTR"), log.get());
    // The log is optional here: the handle is good and nothing is reported, in contrast to a
    // planted name, which makes Handle_Get throw.
    EXPECT_NE(handle, 0);
    EXPECT_EQ(log.services->GetEquipLogFile(), nullptr);
    EXPECT_TRUE(log.Errors().empty());
    Manager::Handle_Release(&handle, Device("GPIB0::20::INSTR"), log.get());
}

TEST_F(ManagerTest, AHandleOutlivesItsSession) {
    ScriptedInstrument gpib("GPIB0::20::INSTR", nullptr);
    // A session apart from the fixture's, so that it can be destroyed while the handle is still
    // open.
    auto other = std::make_unique<KORA_Session>();
    KORA_Device device(other.get(), "KORA_DEVICE_TEST", "GPIB0::20::INSTR", "UUT1", "20260101_001200");
    int handle = Manager::Handle_Get(&device, log.get());
    other.reset();  // the session and its private record go
    Write(handle, "*RST");
    EXPECT_EQ(gpib.Messages(), Texts{"*RST"});
    // The device was built on the session that is now gone, so the release is given no device. It
    // must still free the handle and set it to 0.
    Manager::Handle_Release(&handle, nullptr, log.get());
    EXPECT_EQ(handle, 0);
}

TEST_F(ManagerTest, RfPortIdentifiers) {
    struct Case {
        std::string configuration;
        int size;
        const char* port;  // null: false, buffer untouched
        const char* report;
    };
    // The size counts the NUL: RF1C needs 5, so a buffer of 5 takes it and one of 4 is refused
    // with a report that speaks of 3 characters. The port is not shortened to fit.
    const Case cases[] = {
        {"GPIB0::20::INSTR|RF_PORT_ID=RF1C", 64, "RF1C", nullptr},
        {"GPIB0::20::INSTR|RF_PORT_IDS=RF1C,RF2C", 64, "RF1C", nullptr},
        {"GPIB0::20::INSTR|RF_PORT_ID=RF1C", 5, "RF1C", nullptr},
        {"GPIB0::20::INSTR", 64, nullptr,
         "********** Port ID information was not found in the DeviceConfig string [GPIB0::20::INSTR]"},
        {"GPIB0::20::INSTR|PORT=RF1C", 64, nullptr,
         "********** Port ID information was not found in the DeviceConfig string [GPIB0::20::INSTR|PORT=RF1C]"},
        {"GPIB0::20::INSTR|RF_PORT_ID=RF1C", 4, nullptr,
         "********** Port ID [RF1C] does not fit the buffer of 3 characters in the DeviceConfig string "
         "[GPIB0::20::INSTR|RF_PORT_ID=RF1C]"},
    };
    for (const Case& c : cases) {
        for (const bool logging : {false, true}) {
            log.Clear();
            char buffer[64];
            // Filled with a character that none of the ports contains, so a failed call can be
            // shown to have left all 64 bytes alone.
            std::memset(buffer, '#', sizeof buffer);
            KORA_Device* device = Device(c.configuration);
            bool found = false;
            // The rows with 64 go through the overloads that take no size, the others through
            // those that do.
            if (c.size == 64)
                found = logging ? Manager::RfPortID_Get(device, log.get(), buffer) : Manager::RfPortID_Get(device, buffer);
            else
                found = logging ? Manager::RfPortID_Get(device, log.get(), buffer, c.size)
                                : Manager::RfPortID_Get(device, buffer, c.size);
            EXPECT_EQ(found, c.port != nullptr) << c.configuration;
            if (c.port != nullptr) {
                EXPECT_STREQ(buffer, c.port) << c.configuration;
            } else {
                EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(64, '#')) << c.configuration;
            }
            // Only the overloads that are given the log services can report; the others must fail
            // silently with the same result.
            const Texts expected = logging && c.report != nullptr ? Texts{c.report} : Texts{};
            EXPECT_EQ(log.Errors(), expected) << c.configuration << (logging ? " (logging)" : "");
        }
    }
}

TEST_F(ManagerTest, MciPortConfiguration) {
    KORA_Device* device = Device("GPIB0::20::INSTR|RF_PORT_ID=RF1C");
    char analyzer[64] = "RF1C";
    char generator[64] = "RF1C";
    // With no key in the repository the call changes nothing, so the caller's own ports act as the
    // defaults.
    Manager::GetMciPortConfig(device, analyzer, generator);  // none set: untouched
    EXPECT_STREQ(analyzer, "RF1C");
    EXPECT_STREQ(generator, "RF1C");

    Put("MCI_EQUIPMENT_DEVICE_RF_PORT_CONFIG", "1::RF2C:RF2O");
    Manager::GetMciPortConfig(device, analyzer, generator);
    EXPECT_STREQ(analyzer, "RF2C");
    EXPECT_STREQ(generator, "RF2O");

    // With an index set, the key ending in _DUT2 is used, although the general key still holds
    // RF2C and RF2O.
    Put("DUT_INDEX", "2");
    Put("MCI_EQUIPMENT_DEVICE_RF_PORT_CONFIG_DUT2", "1:RF1C:RF1O");
    Manager::GetMciPortConfig(device, analyzer, generator);
    EXPECT_STREQ(analyzer, "RF1C");
    EXPECT_STREQ(generator, "RF1O");

    // The first value has two fields where three are needed. The second has an analyzer port of 64
    // characters, which needs 65 bytes with its NUL and so just misses the buffer of 64.
    for (const std::string& bad : {std::string("RF1C:RF1O"), "1:" + std::string(64, 'c') + ":RF1O"}) {
        Put("MCI_EQUIPMENT_DEVICE_RF_PORT_CONFIG_DUT2", bad);
        EXPECT_EQ(Thrown([&] { Manager::GetMciPortConfig(device, analyzer, generator); }),
                  "RF Port configuration is not valid")
            << bad;
        EXPECT_STREQ(analyzer, "RF1C");
        EXPECT_STREQ(generator, "RF1O");
    }
}

TEST_F(ManagerTest, CalibrationPathNumbers) {
    KORA_Device* device = Device("GPIB0::20::INSTR");
    char rx[64] = "old-rx";
    char tx[64] = "old-tx";
    // The index selects the pair of keys ending in _DUT1, and both must hold a value for the pair
    // to be used.
    Put("DUT_INDEX", "1");
    Put("MCI_RX_CAL_PATH_NUMBERS_DUT1", "11,12");
    Put("MCI_TX_CAL_PATH_NUMBERS_DUT1", "13");
    Manager::GetCalPathNumbers(device, rx, tx);
    EXPECT_STREQ(rx, "11,12");
    EXPECT_STREQ(tx, "13");

    // One DUT key empty: both come from the station keys; an empty one keeps its buffer.
    Put("MCI_TX_CAL_PATH_NUMBERS_DUT1", "");
    // The receive key of the DUT still holds 11,12, yet rx becomes 1,2: the two sources are not
    // mixed. The station has no transmit key at this point, so tx keeps 13 from the call before.
    Put("MCI_RX_CAL_PATH_NUMBERS", "1,2");
    Manager::GetCalPathNumbers(device, rx, tx);
    EXPECT_STREQ(rx, "1,2");
    EXPECT_STREQ(tx, "13");

    // Seventy characters do not fit the buffer of 64. The call throws and names the key, and tx
    // keeps its old text instead of a shortened list of paths.
    Put("MCI_TX_CAL_PATH_NUMBERS", std::string(70, '7'));
    EXPECT_NE(Thrown([&] { Manager::GetCalPathNumbers(device, rx, tx); }).find("MCI_TX_CAL_PATH_NUMBERS"),
              std::string::npos);
    EXPECT_STREQ(rx, "1,2");
    EXPECT_STREQ(tx, "13");
}

}  // namespace
