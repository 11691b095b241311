// The user-library transport with the four test libraries: sessions by link
// type, forwarded I/O, time-outs, and the constructor's failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ApplicationException.h"
#include "CEquipCommTL_UsrDll.h"
#include "equipcomm_test_support.h"
#include "kora/winpath.h"
#include "kora_test/line_server.h"
#include "kora_test/scripted_instrument.h"

namespace {

using equipcomm_test::Loaded;
using equipcomm_test::UserLibrary;
using kora_test::AnswerQueries;
using kora_test::ScriptedInstrument;

// Fills in both the GPIB numbers and the VISA name, so the link type alone decides which
// instrument a session reaches. A TCP/IP record also needs m_ip and m_inst, which the caller sets.
EquipmentConfigTypes::EquipmentRecord Record(EquipCommTL_Type linkType, const std::string& library) {
    EquipmentConfigTypes::EquipmentRecord record;
    record.m_identifier = "CALL_PROCESSOR";
    record.m_linkType = linkType;
    record.m_usrDll = library;
    record.m_pad = 20;
    record.m_sad = 0;
    record.m_boardId = 0;
    record.m_visa = "ASRL2::INSTR";
    return record;
}

// Joins error name and text with a colon. An empty result means that the constructor succeeded.
std::string ConstructionFailure(const EquipmentConfigTypes::EquipmentRecord& record) {
    try {
        CEquipCommTL_UsrDll transport(record);
    } catch (const CApplicationException& error) {
        return error.GetErrorName() + ":" + error.GetText();
    }
    return {};
}

TEST(UserLibraryTransport, GpibAndVisaSessionsForwardEveryOperation) {
    ScriptedInstrument gpib("GPIB0::20::INSTR", AnswerQueries("SIM,GPIB\n"));
    ScriptedInstrument serial("ASRL2::INSTR", AnswerQueries("SIM,ASRL\n"));
    equipcomm_test::TplLines lines;
    // Both link types use the same library and record, so the differing answers show which address
    // was opened.
    for (const auto& [linkType, expected] : {std::pair{EQUIP_LINK_GPIB, "SIM,GPIB\n"}, std::pair{EQUIP_LINK_VISA, "SIM,ASRL\n"}}) {
        CEquipCommTL_UsrDll transport(Record(linkType, UserLibrary("full")));
        EXPECT_TRUE(transport.IsReady());
        EXPECT_FALSE(transport.GetStatus());
        std::string answer;
        transport.Query("*IDN?", answer);
        EXPECT_EQ(answer, expected);
        EXPECT_TRUE(transport.SetTimeout(1.5));
        EXPECT_DOUBLE_EQ(transport.GetTimeout(), 1.5);
        EXPECT_TRUE(transport.Clear());
        char status = 0;
        // Not every call has a counterpart in the library: the serial poll reports failure, and
        // the address is 0 although the record holds 20.
        EXPECT_FALSE(transport.SerialPoll(&status));
        EXPECT_EQ(transport.GetAddress(), 0);
    }
    EXPECT_EQ(gpib.Messages(), std::vector<std::string>{"*IDN?"});
    EXPECT_EQ(serial.Messages(), std::vector<std::string>{"*IDN?"});
    // The transport was already destroyed at the end of its loop turn, so the one clear is the
    // explicit call. Destruction adds none, unlike with the GPIB transport.
    EXPECT_EQ(gpib.responder().Clears(), 1);
    // One line for each construction. The two are equal because identifier and library do not
    // change with the link type.
    EXPECT_EQ(lines.DebugLines(),
              std::vector<std::string>(2, "User transport driver: CALL_PROCESSOR - " + UserLibrary("full") + "\n"));
}

TEST(UserLibraryTransport, BinaryReadsCountTheText) {
    ScriptedInstrument gpib("GPIB0::20::INSTR", nullptr);
    CEquipCommTL_UsrDll transport(Record(EQUIP_LINK_GPIB, UserLibrary("full")));
    // The literal is split because \0 followed by 34 would be read as a single octal escape. The
    // length keeps all six bytes.
    gpib.Reply(std::string("12\0" "34\n", 6));
    unsigned char buffer[32];
    int count = -1;
    EXPECT_TRUE(transport.ReadBinary(buffer, sizeof buffer, count));
    // The count is that of the text before the first zero byte, so 2 and not 6.
    EXPECT_EQ(count, 2);
}

TEST(UserLibraryTransport, TheLibraryIsFoundByItsWindowsPath) {
    ScriptedInstrument gpib("GPIB0::20::INSTR", AnswerQueries("1\n"));
    const std::string windowsPath = kora::win32::NativeToWindowsPath(UserLibrary("full"));
    // Guards the test itself: without a backslash the path would not exercise the conversion.
    ASSERT_NE(windowsPath.find('\\'), std::string::npos);
    CEquipCommTL_UsrDll transport(Record(EQUIP_LINK_GPIB, windowsPath));
    std::string answer;
    transport.Query("*OPC?", answer);
    EXPECT_EQ(answer, "1\n");
}

TEST(UserLibraryTransport, ATcpipOnlyLibraryServesOnlyTcpipRecords) {
    const std::string failed = "GENERAL_EXCEPTION:Failed to create user transport driver session.";
    for (const EquipCommTL_Type linkType : {EQUIP_LINK_GPIB, EQUIP_LINK_VISA, EQUIP_LINK_SERIAL, EQUIP_LINK_ADDR})
        EXPECT_EQ(ConstructionFailure(Record(linkType, UserLibrary("tcpip_only"))), failed) << linkType;
    // Checked before the working transport below loads the same library. A session that cannot be
    // created must not leave it loaded.
    EXPECT_FALSE(Loaded(UserLibrary("tcpip_only")));

    kora_test::LineServer server([](const std::string& line) { return line == "*IDN?" ? "SIM,TCP\n" : ""; });
    EquipmentConfigTypes::EquipmentRecord record = Record(EQUIP_LINK_TCPIP, UserLibrary("tcpip_only"));
    record.m_ip = "127.0.0.1";
    // For a TCP/IP record this field carries the port, here the one the test server listens on.
    record.m_inst = server.port();
    CEquipCommTL_UsrDll transport(record);
    std::string answer;
    transport.Query("*IDN?", answer);
    EXPECT_EQ(answer, "SIM,TCP\n");
}

TEST(UserLibraryTransport, AShortWriteFailsAndTheQuerySkipsItsRead) {
    ScriptedInstrument gpib("GPIB0::20::INSTR", AnswerQueries("SIM\n"));
    CEquipCommTL_UsrDll transport(Record(EQUIP_LINK_GPIB, UserLibrary("short_write")));
    EXPECT_FALSE(transport.WriteString("*RST"));
    // The text must survive, since after the failed write Query does not touch the answer.
    std::string answer = "untouched";
    transport.Query("*IDN?", answer);
    EXPECT_EQ(answer, "untouched");
    // The instrument did get the query and queued the four bytes of its answer, so the count
    // proves that the read was skipped and not merely empty.
    EXPECT_EQ(gpib.Replies().PendingBytes(), 4u);  // the answer was never read
}

TEST(UserLibraryTransport, LoadAndExportFailuresUnloadTheLibrary) {
    EXPECT_EQ(ConstructionFailure(Record(EQUIP_LINK_GPIB, UserLibrary("missing_export"))),
              "GENERAL_EXCEPTION:One or more required interfaces are not exported from the user DLL.");
    EXPECT_FALSE(Loaded(UserLibrary("missing_export")));

    const std::string missing = "/nonexistent/libtransport.so";
    const std::string failure = ConstructionFailure(Record(EQUIP_LINK_GPIB, missing));
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    // The rest of the text is left open except for the library's file name.
    EXPECT_EQ(failure.rfind("GENERAL_EXCEPTION:", 0), 0u) << failure;
    EXPECT_NE(failure.find("libtransport.so"), std::string::npos) << failure;
}

}  // namespace
