// A program that links only the utility library (and the host) reaches a
// responder on a loopback port through each transport: VISA over a socket,
// GPIB and VISA through the stand-ins' port variables, and a user library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KORA_Device.h"
#include "KORA_RepositoryManager.h"
#include "KORA_Session.h"
#include "KORA_Utility_Vantor_Equipment_Communication_Manager.h"
#include "kora_test/line_server.h"
#include "kora_test/log_capture.h"
#include "kora_test/scoped_env.h"

namespace {

using Manager = KORA_Utility_Vantor_Equipment_Communication_Manager;

// Each configuration makes the same round trip: get a handle, write a query, read the answer, look
// up the RF port, release. Only the configuration string selects the transport, and the totals are
// checked after the loop.
TEST(UtilityLibraryEquipment, EveryTransportReachesALoopbackResponder) {
    kora_test::ScopedEnv library("KORA_VISA_LIBRARY", KORA_TEST_VISA_LIBRARY);
    // Only an exact "*IDN?" is answered, so a command that arrives altered leaves the read without
    // the expected text.
    kora_test::LineServer server([](const std::string& line) {
        return line == "*IDN?" ? std::string("SIM,LOOPBACK,1\n") : std::string();
    });
    // Stops here on port 0, since the endpoint strings below embed the port.
    ASSERT_NE(server.port(), 0);
    const std::string port = std::to_string(server.port());
    kora_test::ScopedEnv gpib("KORA_GPIB_DEVICES", "GPIB0::20::INSTR=" + port);
    kora_test::ScopedEnv visa("KORA_VISA_RESOURCES", "ASRL4::INSTR=" + port);
    // The first row carries the port itself; the next two are names resolved through the variables
    // set above. The last repeats ASRL4 with USRDLL added, and that library looks names up in the
    // same VISA table.
    const std::string configurations[] = {
        "VISA=TCPIP0::127.0.0.1::" + port + "::SOCKET|RF_PORT_ID=RF1C",
        "GPIB=GPIB0::20::INSTR|RF_PORT_ID=RF1C",
        "VISA=ASRL4::INSTR|RF_PORT_ID=RF1C",
        "VISA=ASRL4::INSTR|RF_PORT_ID=RF1C|USRDLL=" + std::string(KORA_TEST_USRDLL_DIR) + "/libtest_usrdll_full.so",
    };
    kora_test::LogCapture log;
    KORA_Session session;
    KORA_RepositoryManager::getRepositoryObject(&session)->put(KORA_RepositoryManager::KORA_REPOSITORY_DisableEQUIP_Logging,
                                                               "True", -1);
    for (const std::string& configuration : configurations) {
        KORA_Device device(&session, "KORA_DEVICE_TEST", configuration, "UUT1", "20260101_000000");
        int handle = Manager::Handle_Get(&device, log.get());
        // Fatal, because the write and read below need a live handle; 0 means none was opened.
        ASSERT_NE(handle, 0) << configuration;
        char command[] = "*IDN?";
        Manager::Equipment_WriteTo(handle, command);
        // Zero-filled, so a read that stores nothing compares as an empty string.
        char answer[64] = {};
        Manager::Equipment_ReadFrom(handle, answer, sizeof answer);
        // The responder ends its answer with a line feed; the expected text has none, so the read
        // path must drop it.
        EXPECT_STREQ(answer, "SIM,LOOPBACK,1") << configuration;
        char rfPort[64] = {};
        EXPECT_TRUE(Manager::RfPortID_Get(&device, rfPort));
        EXPECT_STREQ(rfPort, "RF1C");
        Manager::Handle_Release(&handle, &device, log.get());
    }
    EXPECT_TRUE(log.Errors().empty());
    // Exact equality also catches a repeated or extra command, not just a lost one.
    EXPECT_EQ(server.Lines(), std::vector<std::string>(4, "*IDN?"));
    // One connection per configuration: a handle reused across passes would give fewer, a
    // reconnect more.
    EXPECT_EQ(server.Connections(), 4);
}

}  // namespace
