// The Kelpa I/O layer against a scripted tester behind the VISA stand-in:
// block headers and their bounds, blocks of doubles, the error queue, the
// identity check, and the list fetch in text and binary form.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "InstIo.h"
#include "KORA_Core_DLL.h"
#include "KORA_Utility_Vantor_Equipment_Communication_Manager.h"
#include "KelpaState.h"
#include "kora/win32_time.h"
#include "kora_test/log_capture.h"
#include "kora_test/scripted_instrument.h"

namespace {

const bool kVisaLibraryChosen = ::setenv("KORA_VISA_LIBRARY", KORA_TEST_VISA_LIBRARY, 1) == 0;
constexpr const char* kResource = "TCPIP0::kelpa-io::inst0::INSTR";

std::string Doubles(const std::vector<double>& values) {
    std::string bytes;
    for (const double v : values) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        for (int b = 0; b < 8; ++b)
            bytes += static_cast<char>((bits >> (8 * b)) & 0xff);
    }
    return bytes;
}

std::string Block(const std::string& data) {
    const std::string length = std::to_string(data.size());
    return "#" + std::to_string(length.size()) + length + data + "\n";
}

// A tester that answers each message from a function of the messages so far.
struct IoStation {
    using Answer = std::function<std::string(const std::string& message)>;
    explicit IoStation(Answer answer)
        : device(&session, "KORA_DEVICE_Danvik_Kelpa", std::string("VISA=") + kResource, "SN1",
                 "20260101_000000"),
          instrument(kResource, std::move(answer)) {
        EXPECT_TRUE(kVisaLibraryChosen);
        clock.SetWaitsAdvance(true);
        session.SetLogServices(log.services);
        KORA_RepositoryManager::getRepositoryObject(&session)->put(
            KORA_RepositoryManager::KORA_REPOSITORY_DisableEQUIP_Logging, "True", -1);
        handle = KORA_Utility_Vantor_Equipment_Communication_Manager::Handle_Get(&device, log.get());
        kelpa::Instrument().SetHandle(handle);
    }
    ~IoStation() {
        KORA_Utility_Vantor_Equipment_Communication_Manager::Handle_Release(&handle, &device, log.get());
        kelpa::Instrument().SetHandle(0);
        kelpa::io::SetBinaryFormat(false);
    }
    IoStation(const IoStation&) = delete;
    IoStation& operator=(const IoStation&) = delete;

    kora::win32::ManualClock clock;
    kora_test::LogCapture log;
    KORA_Session session;
    KORA_Device device;
    kora_test::ScriptedInstrument instrument;
    int handle = 0;
};

TEST(KelpaIo, BlockHeaders) {
    struct Case {
        std::string reply;
        std::uint32_t length;
        const char* error;  // null: no error
    };
    const Case cases[] = {
        {"#0\n", 0, nullptr},
        {"#215" + std::string(15, 'x') + "\n", 15, nullptr},
        {"#41234" + std::string(1234, 'y') + "\n", 1234, nullptr},
        {"#", 0, "block size < 2"},
        {"X1\n", 0, "block[0] != '#'"},
        {"#A\n", 0, "block[1] is not a digit"},
        {"#7200000\n", 0, "length is not a number"},                  // fewer length digits than announced
        {"#72000001" + std::string(8, 'z'), 0, "exceeds the limit"},  // past the cap: never allocated
        {"#4a234\n", 0, "length is not a number"},
    };
    for (const Case& c : cases) {
        IoStation station(
            [&](const std::string& message) { return message == "Q?" ? c.reply : std::string(); });
        kelpa::io::Write("Q?");
        try {
            EXPECT_EQ(kelpa::io::GetBlockSize(1), c.length) << c.reply.substr(0, 12);
            EXPECT_EQ(c.error, nullptr) << c.reply.substr(0, 12);
        } catch (const kelpa::io::BlockError& e) {
            ASSERT_NE(c.error, nullptr) << c.reply.substr(0, 12) << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).rfind("KORA_Device_Danvik_Kelpa_Algorithms_InstIo::", 0), 0u);
        }
    }
}

TEST(KelpaIo, ABlockOfDoublesIsItsDataAndOneTerminator) {
    const std::vector<double> values{-20.5, 9.91e37, 3.5e9};
    IoStation station([&](const std::string& message) {
        if (message == "FETC:LSEQ?")
            return Block(Doubles(values));
        if (message == "ODD?")
            return Block(Doubles({1.25}) + "1234567");  // 15 bytes: one whole double and a piece
        return std::string();
    });
    std::vector<double> read{7, 7, 7, 7, 7};
    EXPECT_EQ(kelpa::io::ReadBlockDoubles("FETC:LSEQ?", read, 1), 3u);
    EXPECT_EQ(read, values);
    // Bytes past the last whole double are no value the tester meant: the
    // block is garbled, and its whole doubles are not taken either.
    EXPECT_THROW(kelpa::io::ReadBlockDoubles("ODD?", read, 1), kelpa::io::BlockError);
    EXPECT_EQ(read, values);
    // A block that ends early is a failed read, not a short block passed on.
    EXPECT_THROW(kelpa::io::ReadBlockDoubles("NONE?", read, 1), kelpa::io::BlockError);
}

TEST(KelpaIo, TheErrorQueueIsReadUntilItsNoErrorAnswerAndBounded) {
    int left = 2;
    IoStation station([&](const std::string& message) {
        if (message != "SYST:ERR?")
            return std::string();
        if (left > 0) {
            --left;
            return std::string("-222,\"Data out of range\"\n");
        }
        return std::string("+0,\"No error\"\n");
    });
    EXPECT_EQ(kelpa::io::SystemErrorList(),
              (std::vector<std::string>{"-222,\"Data out of range\"", "-222,\"Data out of range\""}));
    EXPECT_EQ(kelpa::io::SystemErrorQuery(), "");
    left = 1000000;  // a queue that never empties
    EXPECT_EQ(kelpa::io::SystemErrorList().size(), static_cast<std::size_t>(kelpa::io::kMaxErrorEntries));
}

TEST(KelpaIo, IdentityAndFirmware) {
    struct Case {
        const char* answer;
        bool valid, tarso, kx2861a, verlo, mpad, firmwareOk;
    };
    const Case cases[] = {
        {"Danvik Technologies,KX3517C,MY1234,A.12.70", true, false, false, true, true, true},
        {"Danvik Technologies,KX2861A,MY1234,A.12.62", true, false, true, false, false, false},
        {"Danvik Technologies,KX2861A,MY1234,B.01.00", true, false, true, false, false, true},
        {"Penrow Technologies,KX3520A,MY1,E.14.13", true, true, false, false, false, true},
        {"Danvik Technologies,KX3520A,MY1,E.14.12", true, true, false, false, false, false},
        {"Danvik Technologies,KX3517B", true, false, false, true, false, false},
        {"Danvik Technologies,KX9999A,MY1,A.12.70", false, false, false, false, false, false},
        {"Other Maker,KX3517C,MY1,A.12.70", false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        const kelpa::io::Identity id = kelpa::io::CheckIdentity(c.answer);
        EXPECT_EQ(id.valid, c.valid) << c.answer;
        EXPECT_EQ(id.tarso, c.tarso) << c.answer;
        EXPECT_EQ(id.kx2861a, c.kx2861a) << c.answer;
        EXPECT_EQ(id.verlo, c.verlo) << c.answer;
        EXPECT_EQ(id.verloMpad, c.mpad) << c.answer;
        EXPECT_EQ(id.firmwareOk, c.firmwareOk) << c.answer;
    }
    // The KX2861A flag stays when the maker check fails first.
    EXPECT_TRUE(kelpa::io::CheckIdentity("Other", true).kx2861a);
}

TEST(KelpaIo, AnAnswerCutByItsTimeOutIsNoAnswer) {
    IoStation station([](const std::string&) { return std::string(); });
    station.instrument.Reply("+1,2", false);  // its end never comes
    EXPECT_EQ(kelpa::io::Read(64, 0), "");
    // The equipment layer names the read and the text that came.
    ASSERT_EQ(station.log.Errors().size(), 1u);
    EXPECT_NE(station.log.Errors()[0].find(
                  "failed: no whole answer within the time-out, 4 characters received [+1,2]"),
              std::string::npos)
        << station.log.Errors()[0];
    station.instrument.Reply("+0,\"No error\"\n");
    EXPECT_EQ(kelpa::io::Read(64, 0), "+0,\"No error\"");
}

TEST(KelpaIo, FetchPollsEveryHundredthOfTheLimitWithinItsBounds) {
    EXPECT_EQ(kelpa::io::FetchPollInterval(1000), 50);
    EXPECT_EQ(kelpa::io::FetchPollInterval(10000), 100);
    EXPECT_EQ(kelpa::io::FetchPollInterval(50000), 200);
}

TEST(KelpaIo, TheListFetchInTextAndBinaryAndAListThatNeverEnds) {
    const std::vector<double> answer{0, 0, 0, 1, 0, 1, 5, 1, 0, 4, -10, -11, -12, -13};
    int polls = 0;
    bool measuring = false;
    IoStation station([&](const std::string& message) {
        if (message == "STAT:OPER:COND?") {
            ++polls;
            return std::string(measuring || polls < 3 ? "48\n" : "0\n");
        }
        if (message == "FETC:LSEQ?")
            return kelpa::io::BinaryFormat() ? Block(Doubles(answer))
                                             : std::string("0,0,0,1,0,1,5,1,0,4,-10,-11,-12,-13\n");
        return std::string();
    });
    auto& store = kelpa::AnalyzerList().m_Results;
    double seconds = -1;
    ASSERT_TRUE(kelpa::io::FetchListSequence(10000, 20, seconds));
    EXPECT_EQ(polls, 3);
    EXPECT_EQ(store.GetAcquisitionResult(1).analyses.size(), 1u);
    EXPECT_GE(seconds, 0.0);

    kelpa::io::SetBinaryFormat(true);
    ASSERT_TRUE(kelpa::io::FetchListSequence(10000, 20, seconds));
    EXPECT_EQ(store.GetAcquisitionResult(1).analyses[0].measurements[0].values,
              (std::vector<double>{-10, -11, -12, -13}));

    measuring = true;
    polls = 0;
    EXPECT_FALSE(kelpa::io::FetchListSequence(1000, 20, seconds));
    EXPECT_GE(polls, 20);                     // every 50 ms for a second
    EXPECT_EQ(store.m_AcquisitionCount, 1u);  // the store keeps the last result
}

}  // namespace

// A timed read counts its wait from its first read: a tester that never
// answers is given up once the wait has passed, with at most the read under
// way then (each read waits out the VISA time-out of 10 s), not a read's
// time-out more.
TEST(KelpaIo, ATimedReadsWaitIncludesItsFirstRead) {
    IoStation station([](const std::string&) { return std::string(); });
    constexpr double kWaitSeconds = 20;
    constexpr unsigned long long kReadTimeOutMs = 10000;
    unsigned long long from = station.clock.NowMs();
    kelpa::io::Write("Q?");
    EXPECT_EQ(kelpa::io::Read(64, kWaitSeconds), "");
    EXPECT_GE(station.clock.NowMs() - from, kWaitSeconds * 1000);
    EXPECT_LT(station.clock.NowMs() - from, kWaitSeconds * 1000 + kReadTimeOutMs);
    from = station.clock.NowMs();
    unsigned char byte = 0;
    int count = 0;
    kelpa::io::BinReadTimed(&byte, 1, count, kWaitSeconds);
    EXPECT_EQ(count, 0);
    EXPECT_GE(station.clock.NowMs() - from, kWaitSeconds * 1000);
    EXPECT_LT(station.clock.NowMs() - from, kWaitSeconds * 1000 + kReadTimeOutMs);
}
