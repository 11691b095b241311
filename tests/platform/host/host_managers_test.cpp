// Repository, test manager with its sequence, multiplexer and log-configuration
// managers, error codes and the start-time text.

#include <cstring>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ErrorCodeLogger.h"
#include "KORA_RepositoryManager.h"
#include "KORA_Session.h"
#include "KORA_TestManager.h"
#include "KORA_TimeHelper.h"

namespace {

// A lookup for a DUT takes the value of that DUT first and the station value second; only when
// both are missing does it fail.
TEST(HostRepository, PerDutValuesFallBackToTheStationValue) {
    KORA_Session session;
    KORA_RepositoryManager* repository = KORA_RepositoryManager::getRepositoryObject(&session);
    ASSERT_NE(repository, nullptr);
    // The session keeps one repository, so values put through one pointer are found through the
    // other.
    EXPECT_EQ(KORA_RepositoryManager::getRepositoryObject(&session), repository);

    EXPECT_TRUE(repository->put("MCI_SWITCH_MODE", "SWITCH_BY_ANT_NUM"));
    EXPECT_TRUE(repository->put("DUT_PORT", "station"));
    // The value for DUT 1 is stored beside the station value of the same key and does not replace
    // it.
    EXPECT_TRUE(repository->put("DUT_PORT", "dut1", 1));
    // The start text shows that get really writes its output.
    std::string value = "stale";
    EXPECT_TRUE(repository->get("DUT_PORT", value, 1));
    EXPECT_EQ(value, "dut1");
    EXPECT_TRUE(repository->get("DUT_PORT", value, 0));  // falls back
    EXPECT_EQ(value, "station");
    EXPECT_EQ(repository->get("DUT_PORT"), "station");
    EXPECT_EQ(repository->get("MCI_SWITCH_MODE", 3), "SWITCH_BY_ANT_NUM");

    // A failed get empties the output, so the "station" from the earlier read does not remain in
    // it.
    EXPECT_FALSE(repository->get("dut_port", value));  // keys match exactly
    EXPECT_EQ(value, "");
    EXPECT_EQ(repository->get("ABSENT"), "");
    EXPECT_TRUE(repository->put("MCI_SWITCH_MODE", "OTHER"));  // put replaces
    EXPECT_EQ(repository->get("MCI_SWITCH_MODE"), "OTHER");

    EXPECT_TRUE(repository->put("EMPTY", ""));
    // Only the return value tells an empty stored text from a missing key; the text is empty in
    // both cases.
    EXPECT_TRUE(repository->get("EMPTY", value));  // an empty stored value is found
    EXPECT_EQ(value, "");

    EXPECT_TRUE(repository->erase("DUT_PORT", 1));
    // The second erase finds nothing for DUT 1 and does not fall back, so the station value
    // survives and is read next.
    EXPECT_FALSE(repository->erase("DUT_PORT", 1));
    EXPECT_EQ(repository->get("DUT_PORT", 1), "station");
    // The mode, the station value of the port and the empty entry are left.
    EXPECT_EQ(repository->items().size(), 3u);
    repository->clear();
    EXPECT_TRUE(repository->items().empty());

    KORA_Session other;
    EXPECT_EQ(KORA_RepositoryManager::getRepositoryObject(&other)->get("EMPTY"), "");
}

// The result says whether the key was found and not whether the value fitted, so a shortened copy
// still returns true.
TEST(HostRepository, BufferReadsAreBoundedAndTerminated) {
    KORA_RepositoryManager repository;
    repository.put(KORA_RepositoryManager::KORA_REPOSITORY_UUT_ID, "ABCDEFGH");
    char buffer[8];
    memset(buffer, 'X', sizeof(buffer));
    // A size of 4 leaves room for "ABC" and the terminator; the byte after them stays untouched.
    EXPECT_TRUE(repository.get("UUT_ID", buffer, 4));
    EXPECT_STREQ(buffer, "ABC");
    EXPECT_EQ(buffer[4], 'X');
    // Eight bytes hold only seven of the eight characters, because the terminator always has its
    // place.
    EXPECT_TRUE(repository.get("UUT_ID", buffer, sizeof(buffer)));
    EXPECT_STREQ(buffer, "ABCDEFG");
    EXPECT_FALSE(repository.get("ABSENT", buffer, sizeof(buffer)));
    EXPECT_STREQ(buffer, "");
    memset(buffer, 'X', sizeof(buffer));
    // With size 0 there is no room even for the terminator, so nothing is written.
    EXPECT_TRUE(repository.get("UUT_ID", buffer, 0));
    EXPECT_EQ(buffer[0], 'X');
    // A null buffer is not written to either, and the key is still reported as found.
    EXPECT_TRUE(repository.get("UUT_ID", nullptr, 8));
}

TEST(HostTestManager, SequenceAndMultiplexManagersRecordTheirCalls) {
    KORA_Session session;
    KORA_TestManager* manager = KORA_TestManager::GetTestManager(&session);
    ASSERT_NE(manager, nullptr);
    // The path arrays start out zeroed; looking at index 1023 covers the far end of the second
    // one.
    EXPECT_EQ(manager->m_WenkDmcFilePath[0], '\0');
    EXPECT_EQ(manager->m_WenkShrinkFilePath[1023], '\0');

    KORA_SequenceManager* sequence = manager->GetSequenceManagerHandle();
    EXPECT_STREQ(sequence->GetCurrentTechnology(), "");
    sequence->SetCurrentTechnology("NR-FR1");
    // A null technology is stored as an empty text. The history takes every call, repeated names
    // included, so it has three entries.
    sequence->SetCurrentTechnology(nullptr);
    sequence->SetCurrentTechnology("NR-FR1");
    EXPECT_STREQ(sequence->GetCurrentTechnology(), "NR-FR1");
    EXPECT_THAT(sequence->GetTechnologyHistory(), ::testing::ElementsAre("NR-FR1", "", "NR-FR1"));
    sequence->TestTime_AddBand(78);
    sequence->TestTime_AddBand(41);
    EXPECT_THAT(sequence->GetBands(), ::testing::ElementsAre(78, 41));

    KORA_SequenceMultiplexManager* multiplexer = sequence->GetMultiplexManager();
    EXPECT_FALSE(multiplexer->Enabled());
    multiplexer->SetEnabled(true);
    EXPECT_TRUE(multiplexer->Enabled());
    EXPECT_TRUE(multiplexer->SwitchPath({1, 2}, {3}));
    // The result to be returned is set by the host. A switch that reports failure is recorded with
    // its two lists just like a successful one.
    multiplexer->SetSwitchResult(false);
    EXPECT_FALSE(multiplexer->SwitchPath({}, {4, 5}));
    ASSERT_EQ(multiplexer->GetSwitchCalls().size(), 2u);
    EXPECT_THAT(multiplexer->GetSwitchCalls()[0].first, ::testing::ElementsAre(1, 2));
    EXPECT_THAT(multiplexer->GetSwitchCalls()[1].second, ::testing::ElementsAre(4, 5));
}

// The names are made of folder, UUT, start time and kind. A call with false hands out the name and
// opens an entry; a call with true marks that entry as finished.
TEST(HostLogConfigurationManager, NamesTheLibraryLogsAndTakesThemOver) {
    KORA_LogConfigurationManager lcm;
    EXPECT_EQ(lcm.m_ManagedMode, 0u);
    lcm.SetNaming("C:\\KORA\\Logs", "UUT42", "20260102_030405");
    char text[1024];
    char dlf[1024];
    char equip[1024];
    lcm.HandleBRIXLogFiles(text, dlf, false);
    lcm.HandleEQUIPLogFile(equip, false);
    EXPECT_STREQ(text, "C:\\KORA\\Logs\\UUT42_20260102_030405_KORA_Log_BRIX.txt");
    EXPECT_STREQ(dlf, "C:\\KORA\\Logs\\UUT42_20260102_030405_KORA_Log_BRIX_DLF.dlf");
    EXPECT_STREQ(equip, "C:\\KORA\\Logs\\UUT42_20260102_030405_KORA_Log_EQUIP.txt");

    // The BRIX call makes two entries, the text log and the DLF, and the EQUIP call adds the
    // third; the indexes below rely on this order.
    ASSERT_EQ(lcm.GetFiles().size(), 3u);
    EXPECT_FALSE(lcm.GetFiles()[0].finished);
    char empty[1024] = {};
    // Ending the EQUIP log touches its own entry only, so the BRIX entry is still open afterwards.
    lcm.HandleEQUIPLogFile(empty, true);
    EXPECT_STREQ(empty, "");  // the end call writes nothing
    EXPECT_FALSE(lcm.GetFiles()[0].finished);
    EXPECT_TRUE(lcm.GetFiles()[2].finished);
    // An end call writes no name, so null buffers are allowed. It finishes both entries of the
    // BRIX pair.
    lcm.HandleBRIXLogFiles(nullptr, nullptr, true);
    EXPECT_EQ(lcm.GetFiles()[0].kind, "BRIX");
    EXPECT_TRUE(lcm.GetFiles()[0].finished);
    EXPECT_EQ(lcm.GetFiles()[1].kind, "DLF");
    EXPECT_TRUE(lcm.GetFiles()[1].finished);
    EXPECT_EQ(lcm.GetFiles()[1].path, dlf);

    lcm.AddTechnologyLabel(9);
    EXPECT_THAT(lcm.GetTechnologyLabels(), ::testing::ElementsAre(9));
}

TEST(HostLogConfigurationManager, AUutIdCannotLeaveTheFolderOrOverrunTheBuffer) {
    // Separators, the colon, the blank and the star become underscores, while dots, hyphens and
    // underscores stay. "..\\..\\" turns into ".._.._", which no longer climbs out of a folder.
    struct Case {
        std::string uut;
        std::string expectedUut;
    } cases[] = {
        {"..\\..\\Windows\\x", ".._.._Windows_x"},
        {"a/b:c d*e", "a_b_c_d_e"},
        {"SN-01.ok_2", "SN-01.ok_2"},
    };
    for (const Case& c : cases) {
        KORA_LogConfigurationManager lcm;
        // This folder already ends with a backslash, and the name must not contain a second one.
        lcm.SetNaming("C:\\Logs\\", c.uut, "20260102_030405");
        char name[1024];
        lcm.HandleEQUIPLogFile(name, false);
        EXPECT_EQ(std::string(name), "C:\\Logs\\" + c.expectedUut + "_20260102_030405_KORA_Log_EQUIP.txt");
    }

    KORA_LogConfigurationManager lcm;
    // The UUT is the part that gets shortened: the whole name has 1023 characters and still
    // carries its folder, the start time and the kind.
    lcm.SetNaming("C:\\Logs", std::string(5000, 'U'), "20260102_030405");
    char buffers[2][1100];
    memset(buffers, 'X', sizeof(buffers));
    lcm.HandleBRIXLogFiles(buffers[0], buffers[1], false);
    for (const auto& buffer : buffers) {
        const std::string name(buffer);
        EXPECT_EQ(name.size(), 1023u);
        // Searching backwards from position 0 can only match at the start, so this tests the
        // prefix.
        EXPECT_EQ(name.rfind("C:\\Logs\\UUUU", 0), 0u);
        EXPECT_NE(name.find("_20260102_030405_KORA_Log_BRIX"), std::string::npos);
        for (size_t i = 1024; i < sizeof(buffer); ++i) {
            ASSERT_EQ(buffer[i], 'X');
        }
    }

    KORA_LogConfigurationManager hopeless;
    // The folder alone has 1103 characters, so shortening the UUT cannot help. The buffer becomes
    // an empty text and no entry is made.
    hopeless.SetNaming("C:\\" + std::string(1100, 'f'), "UUT", "20260102_030405");
    char name[1024];
    memset(name, 'X', sizeof(name));
    hopeless.HandleEQUIPLogFile(name, false);
    EXPECT_STREQ(name, "");
    EXPECT_TRUE(hopeless.GetFiles().empty());
}

TEST(HostErrorCodes, OrderedWithDuplicatesPerSession) {
    KORA_Session session;
    ErrorCodeLogger* codes = ErrorCodeLogger::getErrorCodeLogger(&session);
    // The repeated 611 is kept at its own place, because the list records the order of events and
    // is not a set.
    codes->addErrorCode(611);
    codes->addErrorCode(586);
    codes->addErrorCode(611);
    EXPECT_THAT(codes->getErrorCodes(), ::testing::ElementsAre(611, 586, 611));
    KORA_Session other;
    EXPECT_TRUE(ErrorCodeLogger::getErrorCodeLogger(&other)->getErrorCodes().empty());
    codes->clear();
    EXPECT_TRUE(codes->getErrorCodes().empty());
}

TEST(HostTimeHelper, StartTimeTextIsCopiedBounded) {
    KORA_Session session;
    // At most 32 bytes are written, so the last eight must keep their filling.
    char buffer[40];
    memset(buffer, 'X', sizeof(buffer));
    // Without a start time the call fails but still leaves a valid empty text in the buffer.
    EXPECT_FALSE(KORA_TimeHelper::SequenceStartTime_String_Get(&session, buffer));
    EXPECT_STREQ(buffer, "");
    EXPECT_FALSE(KORA_TimeHelper::SequenceStartTime_String_Get(nullptr, buffer));
    EXPECT_FALSE(KORA_TimeHelper::SequenceStartTime_String_Get(&session, nullptr));

    session.SetSequenceStartTime("20261226_065531");
    EXPECT_TRUE(KORA_TimeHelper::SequenceStartTime_String_Get(&session, buffer));
    EXPECT_STREQ(buffer, "20261226_065531");

    memset(buffer, 'X', sizeof(buffer));
    // Of 39 characters 31 are copied with a terminator, and the shortened copy counts as a
    // success.
    session.SetSequenceStartTime(std::string(39, '7'));
    EXPECT_TRUE(KORA_TimeHelper::SequenceStartTime_String_Get(&session, buffer));
    EXPECT_EQ(strlen(buffer), 31u);
    for (size_t i = 32; i < sizeof(buffer); ++i) {
        EXPECT_EQ(buffer[i], 'X');
    }
}

TEST(HostTimeHelper, NowHasTheStartTimeForm) {
    EXPECT_TRUE(KORA_TimeHelper::IsStartTimeText(KORA_TimeHelper::Now_String()));
    // Only the form is checked, eight digits, an underscore and six digits; the zeros are no real
    // date and still pass.
    const char* good[] = {"20261226_065531", "00000000_000000"};
    // Each text breaks the form in one way: wrong separator, separator in the wrong place at the
    // right length, one digit too few or too many, or a letter among the digits.
    const char* bad[] = {"",
                         "20261226-065531",
                         "2026122_0655310",
                         "20261226_06553",
                         "20261226_0655311",
                         "2026122a_065531",
                         "20261226 065531"};
    for (const char* text : good) {
        EXPECT_TRUE(KORA_TimeHelper::IsStartTimeText(text)) << text;
    }
    for (const char* text : bad) {
        EXPECT_FALSE(KORA_TimeHelper::IsStartTimeText(text)) << text;
    }
}

}  // namespace
