// The text log and the binary packet log, byte for byte under the test clock.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "DataLogFileHandler.h"
#include "kora/safe_file.h"
#include "kora/win32_time.h"
#include "kora_test/planted_files.h"
#include "kora_test/scoped_env.h"
#include "kora_test/test_files.h"

namespace {

using kora_test::ReadFileBytes;
using kora_test::ScratchFolder;

// 2024-01-02 03:07:45.123 UTC.
constexpr std::int64_t kWallMs = 1704164865123;
// Whole seconds since 1980-01-06 times 800, shifted up by 16 bits.
constexpr std::uint64_t kPcStamp = static_cast<std::uint64_t>((1704164865LL - 315964800LL) * 800) << 16;

// Shifts the value down eight bits at a time and keeps the low byte, so the least significant byte
// comes first whatever the host's byte order: 0x0102 gives 02 01 and six zero bytes.
std::string Le64(std::uint64_t value) {
    std::string bytes;
    for (int i = 0; i < 8; ++i)
        bytes.push_back(static_cast<char>(value >> (8 * i)));
    return bytes;
}
std::string Le16(std::uint16_t value) {
    return {static_cast<char>(value), static_cast<char>(value >> 8)};
}
// Builds the record the log must write. The length field counts itself, the code and the time
// stamp (2 + 2 + 8 = 12) as well as the payload, so a request of 3 bytes is announced as 15.
std::string Record(std::uint16_t code, std::uint64_t stamp, const std::string& payload) {
    return Le16(static_cast<std::uint16_t>(12 + payload.size())) + Le16(code) + Le64(stamp) + payload;
}
// Takes ints so that values from 0x80 up need no cast at the call, and keeps zero bytes, at which
// a string built from a plain literal would end.
std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int v : values)
        bytes.push_back(static_cast<char>(v));
    return bytes;
}

class LogTest : public ::testing::Test {
  protected:
    // The members are constructed before SetUp runs, so TZ is already UTC when the C library reads
    // it here. Without this call a zone cached earlier could shift the local times the tests
    // compare.
    void SetUp() override { ::tzset(); }
    void TearDown() override { ::tzset(); }

    // A Windows name for a file in the scratch folder (drive C: is KORA_ROOT).
    std::string WindowsName(const std::string& file) const {
        // The path below the test root becomes the path below C:, so a root holding
        // scratch/text.txt gives C:\scratch\text.txt. The relative call resolves symbolic links,
        // so a name must be taken while nothing is planted there.
        const auto relative = std::filesystem::relative(folder_ / file, kora_test::TestRoot());
        std::string name = "C:\\" + relative.string();
        for (char& c : name) {
            if (c == '/')
                c = '\\';
        }
        return name;
    }
    // Most tests call this while the handler still exists and has not been stopped, so they also
    // require a line to have reached the file by the time Log returns.
    std::string Read(const std::string& file) const { return ReadFileBytes(folder_ / file); }

    kora_test::ScopedEnv tz_{"TZ", "UTC"};
    // The tick of 1000 is what GetStartTick must report, and the wall time gives the stamps. The
    // clock stands still, so all lines of a test carry the same stamp.
    kora::win32::ManualClock clock_{1000, kWallMs};
    ScratchFolder folder_;
};

TEST_F(LogTest, StartLogWritesItsLinesAndEveryLineIsStampedAndEndsWithLf) {
    DataLogFileHandler log;
    const std::string name = WindowsName("text.txt");
    ASSERT_TRUE(log.SetFileName(name.c_str()));
    // 0x421F is 16384 + 512 + 16 + 15 = 16927, the two forms the mask line shows. It lets LOG_FN
    // and LOG_ERR through but not LOG_IO_DEV.
    log.SetLevelMask(0x421F);
    log.SetTextLogging(true);
    EXPECT_TRUE(log.StartLog());
    log.Log(LOG_ERR, "value %d", 42);
    log.Log(LOG_IO_DEV, "hidden by the mask");
    // The stamp is minutes, seconds and milliseconds, so 03:07:45.123 is written as 07:45:123. The
    // hour appears only in the date line that StartLog adds.
    EXPECT_EQ(Read("text.txt"),
              "07:45:123\t,LOG_FN,Start Log\n"
              "07:45:123\t,LOG_FN,01/02/24, 03:07:45\n"
              "07:45:123\t,LOG_FN,Enabled Log Flag Mask: 16927 (0x421F)\n"
              "07:45:123\t,LOG_FN,Log file: " +
                  name +
                  "\n"
                  "07:45:123\t,LOG_ERR,value 42\n");
    EXPECT_EQ(log.GetStartTick(), 1000u);
}

TEST_F(LogTest, LevelNamesIndentationAndMask) {
    struct Case {
        std::uint32_t level;
        const char* line;
    };
    // AHDLC levels are indented by two blanks, DEV levels by four and the others by none. 0x0003
    // has two bits set and still gets the name LOG_IO, while the single bit 0x10000 gets the
    // invalid text.
    const Case cases[] = {
        {LOG_FN_AHDLC, ",LOG_FN_AHDLC,  m"},
        {LOG_INF_AHDLC, ",LOG_INF_AHDLC,  m"},
        {LOG_IO_DEV, ",LOG_IO_DEV,    m"},
        {LOG_RET_DEV, ",LOG_RET_DEV,    m"},
        {0x0003, ",LOG_IO,m"},
        {LOG_C_HIGH_LEVEL_STOP, ",LOG_C_HIGH_LEVEL_STOP,m"},
        {LOG_NV_MANAGER_DEBUG, ",LOG_NV_MANAGER_DEBUG,m"},
        {0x10000, ",INVALID LOG LEVEL,m"},
    };
    DataLogFileHandler log;
    ASSERT_TRUE(log.SetFileName(WindowsName("levels.txt").c_str()));
    log.SetTextLogging(true);
    // All bits are set so that even the level without a name, 0x10000, passes the mask and its
    // line can be compared.
    log.SetLevelMask(0xFFFFFFFF);
    std::string expected;
    for (const Case& c : cases) {
        log.Log(c.level, "m");
        expected += std::string("07:45:123\t") + c.line + "\n";
    }
    // A level outside the mask writes nothing; with mask 0 nothing at all.
    log.SetLevelMask(LOG_IO);
    log.Log(LOG_FN, "not written");
    log.SetLevelMask(0);
    log.Log(LOG_IO, "not written");
    EXPECT_EQ(Read("levels.txt"), expected);
    // The name lookup takes any value: no bit at all and the top bit alone both give LOG_IO, not
    // the invalid text.
    EXPECT_STREQ(LogLevelName(0), "LOG_IO");
    EXPECT_STREQ(LogLevelName(0x80000000u), "LOG_IO");
}

TEST_F(LogTest, LongMessagesAreCutAt39999CharactersPlusIndentation) {
    DataLogFileHandler log;
    ASSERT_TRUE(log.SetFileName(WindowsName("long.txt").c_str()));
    log.SetTextLogging(true);
    log.SetLevelMask(LOG_FN_DEV);
    // The text is longer than the limit, and the cut counts only the formatted message: the four
    // blanks of LOG_FN_DEV come on top, so 4 + 39999 characters follow the level name.
    const std::string message(50000, 'x');
    log.Log(LOG_FN_DEV, "%s", message.c_str());
    EXPECT_EQ(Read("long.txt"), "07:45:123\t,LOG_FN_DEV,    " + std::string(39999, 'x') + "\n");
}

TEST_F(LogTest, RestartBeginsWithStopLogAndStopWithoutNameWritesNowhere) {
    DataLogFileHandler log;
    log.SetTextLogging(true);
    // With only LOG_IO enabled the LOG_FN lines of StartLog are left out. The stop line is written
    // at LOG_IO and therefore shows.
    log.SetLevelMask(LOG_IO);
    ASSERT_TRUE(log.SetFileName(WindowsName("first.txt").c_str()));
    log.StartLog();
    log.Log(LOG_IO, "one");
    // The name changes while the log is running, so the stop line of the next StartLog goes to the
    // new file. That is why second.txt begins with Stop Log and first.txt has none.
    ASSERT_TRUE(log.SetFileName(WindowsName("second.txt").c_str()));
    log.StartLog();
    log.Log(LOG_IO, "two");
    // With an empty name StopLog has no file to write to, so neither file gets a further stop
    // line.
    log.SetFileName("");
    log.StopLog();
    EXPECT_EQ(Read("first.txt"), "07:45:123\t,LOG_IO,one\n");
    EXPECT_EQ(Read("second.txt"), "07:45:123\t,LOG_IO,Stop Log\n07:45:123\t,LOG_IO,two\n");
}

TEST_F(LogTest, NamesOver499CharactersLeaveTheLogsClosed) {
    DataLogFileHandler log;
    std::string tooLong = "C:\\";
    // The loop ends at the first length above the limit. With 499 that is 3 + 71 * 7 = 500
    // characters, and the file name added below brings it to 505.
    while (tooLong.size() <= kLogFileNameMax)
        tooLong += "folder\\";
    tooLong += "x.txt";
    EXPECT_FALSE(log.SetFileName(tooLong.c_str()));
    // A refused name is not kept in part: the stored name is empty afterwards.
    EXPECT_EQ(log.GetFileName(), "");
    EXPECT_FALSE(log.StartDLF(tooLong.c_str()));
    EXPECT_FALSE(log.IsDLFOpen());
    EXPECT_FALSE(log.LogRequestPacket("\x7B", 1));
}

// A link, a FIFO or a folder planted at either log's name, also between two
// starts of the same log: the start fails, nothing reaches the target, and
// the reason names the file.
TEST_F(LogTest, BothLogsRefuseWhatIsPlantedAtTheirNames) {
    for (const kora_test::Planted planted : kora_test::AllPlanted()) {
        SCOPED_TRACE(kora_test::PlantedName(planted));
        DataLogFileHandler log;
        const std::string name = WindowsName("text.txt");
        ASSERT_TRUE(log.SetFileName(name.c_str()));
        log.SetLevelMask(0xFFFF);
        log.SetTextLogging(true);
        ASSERT_TRUE(log.StartLog());
        // Named before anything is planted: WindowsName resolves links.
        const std::string dlfName = WindowsName("packets.dlf");
        // Opened after StartLog because StartLog closes the binary log.
        ASSERT_TRUE(log.StartDLF(dlfName.c_str()));
        log.StopLog();
        // Both real logs must go first, or their names would not be free for the planted entries.
        std::filesystem::remove(folder_ / "text.txt");
        std::filesystem::remove(folder_ / "packets.dlf");
        const kora_test::PlantedFile text(planted, folder_ / "text.txt");
        const kora_test::PlantedFile dlf(planted, folder_ / "packets.dlf");
        {
            // Opening a FIFO can block until its other end is opened, so both starts run under the
            // guard.
            const kora_test::HangGuard guard(5);
            // Clears the reason left by an earlier open, so the text read below can only come from
            // this StartLog.
            kora::files::ClearLastOpenError();
            EXPECT_FALSE(log.StartLog());
            const std::string why = kora::files::LastOpenError();
            // The reason must hold the host path, not the Windows name the log was given.
            EXPECT_NE(why.find((folder_ / "text.txt").string()), std::string::npos) << why;
            EXPECT_NE(why.find(kora_test::PlantedReason(planted)), std::string::npos) << why;
            // A line logged after the failed start must not reach the target either. The Untouched
            // checks come after it so that they cover this write too.
            log.Log(LOG_ERR, "a later line");
            EXPECT_FALSE(log.StartDLF(dlfName.c_str()));
            EXPECT_NE(kora::files::LastOpenError().find((folder_ / "packets.dlf").string()), std::string::npos);
            EXPECT_FALSE(log.LogRequestPacket("\x4B\x0B", 2));
        }
        EXPECT_TRUE(text.Untouched());
        EXPECT_TRUE(dlf.Untouched());
        // Stops the log and frees both names before the next kind of entry is planted in the same
        // folder.
        log.StopLog();
        std::filesystem::remove(folder_ / "text.txt");
        std::filesystem::remove(folder_ / "packets.dlf");
    }
}

// A name the system cannot open (no such folder) still leaves the log silent
// without failing the start, as it always did.
TEST_F(LogTest, AMissingFolderLeavesTheTextLogSilentButStarted) {
    DataLogFileHandler log;
    const std::string name = WindowsName("missing\\text.txt");
    ASSERT_TRUE(log.SetFileName(name.c_str()));
    log.SetLevelMask(0xFFFF);
    log.SetTextLogging(true);
    // Unlike a planted entry, a name that cannot be opened does not fail the start, and the
    // missing folder is not created on the way.
    EXPECT_TRUE(log.StartLog());
    EXPECT_FALSE(std::filesystem::exists(folder_ / "missing"));
}

TEST(HexText, BytesAsUpperCaseHexPairsEachWithABlankAndCutAt13312Bytes) {
    std::vector<char> text(kHexDumpTextSize);
    const std::uint8_t two[] = {0x7B, 0x00};
    EXPECT_STREQ(BytesToHexText(text.data(), two, 2), "7B 00 ");
    EXPECT_STREQ(BytesToHexText(text.data(), two, 0), "");
    // A negative length counts as no bytes and gives an empty text.
    EXPECT_STREQ(BytesToHexText(text.data(), two, -3), "");
    const std::vector<std::uint8_t> many(20000, 0xAB);
    // Two digits and a blank make three characters a byte, so the cut at 13312 bytes leaves 13312
    // * 3 = 39936 characters.
    EXPECT_EQ(std::strlen(BytesToHexText(text.data(), many.data(), 20000)), 39936u);
}

TEST_F(LogTest, CategoriesAreCutTo30CharactersAndUnknownIndexesAreOff) {
    DataLogFileHandler log;
    log.AddLogCategory("Mobivis log parsing", false);
    log.AddLogCategory("cdma2000 RDA log parsing", true);
    // Categories are numbered from 0 in the order they were added. Index 2 is one past the last,
    // and like -1 it must read as off.
    EXPECT_FALSE(log.IsLogCategoryEnabled(0));
    EXPECT_TRUE(log.IsLogCategoryEnabled(1));
    EXPECT_FALSE(log.IsLogCategoryEnabled(2));
    EXPECT_FALSE(log.IsLogCategoryEnabled(-1));
}

class DlfTest : public LogTest {
  protected:
    // The base SetUp comes first so that the time zone is set before the log opens.
    void SetUp() override {
        LogTest::SetUp();
        ASSERT_TRUE(log_.StartDLF(WindowsName("packets.dlf").c_str()));
    }
    // Closes the log before reading so that the whole file is there to compare. Nothing can be
    // logged afterwards, so a test calls this once, after its last packet.
    std::string Dlf() {
        log_.StopDLF();
        return Read("packets.dlf");
    }
    DataLogFileHandler log_;
};

TEST_F(DlfTest, HeaderRecordIs164BytesWithItsFixedTexts) {
    ASSERT_TRUE(log_.WriteDLFHeader(6, 1, "431", "BRIX", "01/01/1970"));
    // The parts add up to 4 + 8 + 17 + 11 + 13 + 19 + 80 = 152 bytes, and the 12 bytes of the
    // record head make 164. 72-V7862-1 is not an argument of the call, so the handler supplies it.
    std::string payload = Le16(6) + Le16(1) + std::string("431") + std::string(5, '\0') + "BRIX" +
                          std::string(13, '\0') + "72-V7862-1" + std::string(1, '\0') +
                          std::string(13, '\0') + "01/01/1970" + std::string(9, '\0') + std::string(80, '\0');
    ASSERT_EQ(payload.size(), 152u);
    const std::string file = Dlf();
    EXPECT_EQ(file.size(), 164u);
    EXPECT_EQ(file, Record(0x1FFD, kPcStamp, payload));
}

TEST_F(DlfTest, RequestsAndResponsesTakeThePcClockAndAreCutAt13312Bytes) {
    const std::string request = Bytes({0x7B, 0x00, 0x01});
    const std::string response(20000, '\x5A');
    ASSERT_TRUE(log_.LogRequestPacket(request.data(), 3));
    ASSERT_TRUE(log_.LogResponsePacket(response.data(), 20000));
    const std::string file = Dlf();
    // 12 + 3 for the request and 12 + 13312 for the response. The cut response still reports
    // success, and its length field gives the shortened size.
    EXPECT_EQ(file.size(), 15u + 13324u);
    EXPECT_EQ(file.substr(0, 15), Record(0x1FEA, kPcStamp, request));
    EXPECT_EQ(file.substr(15), Record(0x1FF0, kPcStamp, response.substr(0, 13312)));
}

TEST_F(DlfTest, AsynchronousPacketsByCommandByte) {
    // A log packet becomes the log item it carries: its length, code and time stamp.
    const std::string item = Bytes({0xA1, 0xA2, 0xA3});
    // The item data starts at byte 16, after the command, two lengths, code and stamp. The length
    // 15 is 12 + 3 data bytes, so the two 0xEE bytes fall outside.
    const std::string logPacket = Bytes({0x10, 0x00}) + Le16(15) + Le16(15) + Le16(0x1234) +
                                  Le64(0x1122334455667788) + item +
                                  Bytes({0xEE, 0xEE});  // the FCS bytes stay outside the item
    ASSERT_TRUE(log_.LogAsyncPacket(logPacket.data(), static_cast<int>(logPacket.size())));
    const std::string message = Bytes({0x1F, 0x01, 0x02});
    ASSERT_TRUE(log_.LogAsyncPacket(message.data(), 3));
    // The stamp is taken from bytes 4 to 11 of the message instead of the PC clock, and the whole
    // message, command byte included, becomes the payload.
    std::string extended = Bytes({0x79, 0, 0, 0}) + Le64(0x0102030405060708) + std::string(8, '\0') + "x";
    ASSERT_TRUE(log_.LogAsyncPacket(extended.data(), static_cast<int>(extended.size())));
    const std::string other = Bytes({0x60, 0x00, 0x00});
    // 0x60 is refused here and adds no record. Event data goes through LogEventRecord, which takes
    // it without a command byte and stamps it with the PC clock.
    EXPECT_FALSE(log_.LogAsyncPacket(other.data(), 3));
    const std::string event = Le16(4) + Bytes({0x01, 0x80, 0x34, 0x12});
    ASSERT_TRUE(log_.LogEventRecord(event.data(), 6));
    EXPECT_EQ(Dlf(), Record(0x1234, 0x1122334455667788, item) + Record(0x1FEC, kPcStamp, message) +
                         Record(0x1FEB, 0x0102030405060708, extended) + Record(0x1FFB, kPcStamp, event));
}

TEST_F(DlfTest, PkrAndPkr4MessagesAreWrittenAsExtendedMessages) {
    // PKR: 2 arguments, hash 0xBEEF at bytes 20-23.
    std::string pkr = Bytes({0x92, 0x07, 0x02, 0x09}) + Le64(0xA0A1A2A3A4A5A6A7) + Le16(0x0C0D) +
                      Le16(0x0E0F) + Bytes({1, 2, 3, 4}) + Bytes({0xEF, 0xBE, 0, 0}) +
                      Bytes({0x11, 0, 0, 0, 0x22, 0, 0, 0});
    ASSERT_TRUE(log_.LogAsyncPacket(pkr.data(), static_cast<int>(pkr.size())));
    // PKR4: 3 arguments of 2 bytes, GUID part 0x00AB at 16-17, hash at 12-15.
    std::string pkr4 = Bytes({0x99, 0x05, 0x23, 0x06}) + Le64(0x0807060504030201) +
                       Bytes({0x44, 0x33, 0x22, 0x11}) + Le16(0x00AB) +
                       Bytes({0x01, 0x02, 0x03, 0x04, 0x05, 0x06});
    ASSERT_TRUE(log_.LogAsyncPacket(pkr4.data(), static_cast<int>(pkr4.size())));

    // The four hash bytes EF BE 00 00 are read low byte first and printed in lower case without
    // leading zeros.
    const std::string pkrText = "PKR MSG: Hash <beef>";
    // 0x79 replaces the command byte and the hash is dropped, so the arguments follow byte 19
    // directly: 20 + 8 = 28 bytes before the text.
    const std::string pkrPayload = Bytes({0x79, 0x07, 0x02, 0x09}) + Le64(0xA0A1A2A3A4A5A6A7) + Le16(0x0C0D) +
                                   Le16(0x0E0F) + Bytes({1, 2, 3, 4}) +
                                   Bytes({0x11, 0, 0, 0, 0x22, 0, 0, 0}) + pkrText;
    const std::string pkr4Text =
        "`PKR4 MSG: GUID <00000000-0000-0000-0000-0000000000ab> Hash <11223344> not found.";
    // 0x23 holds the argument size 2 in its high half and the count 3 in its low half; only the
    // count is kept. Each argument is widened to four bytes with zeros, giving 4 + 8 + 8 + 12 = 32
    // bytes before the text.
    const std::string pkr4Payload = Bytes({0x79, 0x05, 0x03, 0x06}) + Le64(0x0807060504030201) +
                                    std::string(8, '\0') +
                                    Bytes({0x01, 0x02, 0, 0, 0x03, 0x04, 0, 0, 0x05, 0x06, 0, 0}) + pkr4Text;
    const std::string file = Dlf();
    EXPECT_EQ(file.size(), (12u + 28u + pkrText.size()) + (12u + 32u + pkr4Text.size()));
    EXPECT_EQ(file, Record(0x1FEB, 0xA0A1A2A3A4A5A6A7, pkrPayload) +
                        Record(0x1FEB, 0x0807060504030201, pkr4Payload));
}

TEST_F(DlfTest, PacketsTooShortForTheirOwnFieldsAreNotWritten) {
    const std::string cases[] = {
        // A log item longer than the packet that carries it.
        Bytes({0x10, 0x00}) + Le16(40) + Le16(40) + Le16(0x1234) + Le64(1) + "abc",
        // A log item length below 12.
        Bytes({0x10, 0x00}) + Le16(11) + Le16(11) + Le16(0x1234) + Le64(1) + "abc",
        // A PKR message announcing more arguments than it holds.
        Bytes({0x92, 0x00, 0x05, 0x00}) + std::string(20, '\0'),
        // A PKR4 message whose arguments run past its end.
        Bytes({0x99, 0x00, 0x4A, 0x00}) + std::string(16, '\0'),
        // An extended message without its time stamp.
        Bytes({0x79, 0x00, 0x00}),
    };
    for (const std::string& packet : cases)
        EXPECT_FALSE(log_.LogAsyncPacket(packet.data(), static_cast<int>(packet.size())));
    // A refused packet must leave no trace, not even a record head, or every record after it would
    // be misread.
    EXPECT_EQ(Dlf(), "");
}

TEST_F(DlfTest, StartLogClosesTheBinaryLog) {
    EXPECT_TRUE(log_.IsDLFOpen());
    // No text file name was set here, and the binary log must be closed all the same.
    log_.StartLog();
    EXPECT_FALSE(log_.IsDLFOpen());
    EXPECT_FALSE(log_.LogRequestPacket("\x00", 1));
}

}  // namespace
