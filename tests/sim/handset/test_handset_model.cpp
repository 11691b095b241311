// The handset simulator's engine: its answers by the wire layouts, its state,
// faults and scripts, its framing, line model and callback pipe.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "kora_sim/handset_framing.h"
#include "kora_sim/handset_model.h"
#include "kora_sim/handset_pipe.h"
#include "kora_sim/handset_wire.h"

namespace {

using kora::sim::Bytes;
using kora::sim::HandsetModel;
using kora::sim::ManualSimClock;
using kora::sim::OutPacket;
using kora::sim::TranscriptEntry;

// Short names as constant function pointers, since a using declaration could not rename the
// functions.
constexpr auto Put16 = kora::sim::PutLe16;
constexpr auto Put32 = kora::sim::PutLe32;
constexpr auto U32 = kora::sim::GetLe32;

// The single answer to a request.
Bytes Answer(HandsetModel& model, const Bytes& request) {
    const auto packets = model.HandleRequest(request);
    // Anything but exactly one packet becomes EE EE. A missing or surplus answer thus fails the
    // caller's comparison instead of going unnoticed.
    return packets.size() == 1 ? packets[0].payload : Bytes{0xEE, 0xEE};
}

// The operation is a 32-bit word at offset 4, behind the command byte and three zeros, and its
// data starts at 8.
Bytes LogConfig(std::uint32_t operation, const Bytes& data = {}) {
    Bytes request{0x73, 0, 0, 0};
    Put32(request, operation);
    request.insert(request.end(), data.begin(), data.end());
    return request;
}

class Model : public ::testing::Test {
  protected:
    // Time starts at 1000 ms and moves only when a test calls Advance(). The clock is declared
    // before the model because the model's initializer uses it.
    std::shared_ptr<ManualSimClock> clock_ = std::make_shared<ManualSimClock>(1000);
    HandsetModel model_{clock_};
};

TEST_F(Model, IdentityAndPresenceRequests) {
    const Bytes version = Answer(model_, {0x00});
    ASSERT_EQ(version.size(), 55u);
    EXPECT_EQ(std::string(version.begin() + 1, version.begin() + 12), "Jan 02 2024");
    EXPECT_EQ(std::string(version.begin() + 39, version.begin() + 47), "SIMHS001");
    // The 16-bit number is stored low byte first.
    EXPECT_EQ(version[50] | (version[51] << 8), 0x0123);
    model_.SetVersionPadding(9);
    // The padding adds to the plain answer's 55 bytes: 55 + 9 = 64.
    EXPECT_EQ(Answer(model_, {0x00}).size(), 64u);

    const Bytes build = Answer(model_, {0x7C});
    EXPECT_EQ(U32(build, 4), 0x00010002u);
    EXPECT_EQ(U32(build, 8), 0x0000C0DEu);
    // Two zero-terminated texts stand one behind the other: the first has 12 characters and its
    // zero, so the second starts at 12 + 13 = 25.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(build.data() + 12)), "SIM.HS.1.0.0");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(build.data() + 25)), "KORA-SIM-HANDSET");
    EXPECT_EQ(build.back(), 0);

    const Bytes loopback{0x7B, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(Answer(model_, loopback), loopback);
    const Bytes filter{0x7D, 0x04, 0x05, 0x00, 0x05, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(Answer(model_, filter), filter);
    const Bytes flush{0x4B, 0x12, 0x5D, 0x00};
    EXPECT_EQ(Answer(model_, flush), flush);
    // Refusals put an error byte in front of the whole request: 0x13 for a command that is not
    // served, 0x15 for one of the wrong length, here 0x29 without its two mode bytes.
    EXPECT_EQ(Answer(model_, {0x4B, 0x0B, 0x63, 0x00}), (Bytes{0x13, 0x4B, 0x0B, 0x63, 0x00}));
    EXPECT_EQ(Answer(model_, {0x29}), (Bytes{0x15, 0x29}));
}

TEST_F(Model, ModeControlSwitchesAfterItsDelayAndCanRefuseFtm) {
    const Bytes query{0x4B, 0x0F, 0x00, 0x00};
    EXPECT_EQ(Answer(model_, query).at(8), HandsetModel::kModeOnline);
    model_.SetModeSwitchDelayMs(300);
    const Bytes toFtm{0x29, 0x03, 0x00};
    // The echo comes at once, but the mode changes only after the delay. An accepted request does
    // not yet mean that the mode is reached, so a client has to query it.
    EXPECT_EQ(Answer(model_, toFtm), toFtm);
    EXPECT_EQ(Answer(model_, query).at(8), HandsetModel::kModeOnline);
    // Reaching the delay exactly is enough. No further millisecond is needed.
    clock_->Advance(300);
    EXPECT_EQ(Answer(model_, query).at(8), HandsetModel::kModeFtm);
    struct Case {
        std::uint16_t mode;
        std::uint8_t reads;
    };
    model_.SetModeSwitchDelayMs(0);
    // The modes asked for and the modes read back are numbered differently: asking for 3 reads
    // back as 1, which is FTM, and asking for 4 reads as 5.
    for (const Case c : {Case{4, 5}, Case{0, 2}, Case{5, 6}, Case{1, 2}, Case{2, 2}, Case{3, 1}}) {
        Bytes control{0x29};
        Put16(control, c.mode);
        Answer(model_, control);
        EXPECT_EQ(model_.OperatingMode(), c.reads) << c.mode;
    }
    // Back to online first, because a refused switch to FTM could not be seen from FTM mode.
    model_.SetOperatingMode(HandsetModel::kModeOnline);
    model_.FaultRefuseFtmMode(2);
    for (int i = 0; i < 2; ++i) {
        // The refusal is silent: the request is echoed as if accepted, and only the mode shows
        // that nothing happened. The third request works because the fault covers two.
        EXPECT_EQ(Answer(model_, toFtm), toFtm);
        EXPECT_EQ(model_.OperatingMode(), HandsetModel::kModeOnline);
    }
    Answer(model_, toFtm);
    EXPECT_EQ(model_.OperatingMode(), HandsetModel::kModeFtm);
}

TEST_F(Model, LogConfigurationKeepsTheMask) {
    const Bytes range = Answer(model_, LogConfig(1));
    // A 12-byte header and one 32-bit last item number for each of 16 equipments. Equipment n
    // stands at 12 + 4 * n.
    ASSERT_EQ(range.size(), 12u + 64u);
    EXPECT_EQ(U32(range, 4), 1u);
    EXPECT_EQ(U32(range, 8), 0u);
    EXPECT_EQ(U32(range, 12 + 4), 4095u);  // equipment 1

    Bytes set;
    Put32(set, 1);
    Put32(set, 4095);
    Bytes mask(512, 0);
    // Item 0x17C = 380 is bit 4 of byte 47, as mask bits count from the lowest bit of each byte.
    mask[0x17C / 8] = 1 << (0x17C % 8);
    set.insert(set.end(), mask.begin(), mask.end());
    set.push_back(0xFF);  // beyond the equipment's range: cut
    const Bytes setAnswer = Answer(model_, LogConfig(3, set));
    // 4096 items need 512 mask bytes, so the 513th byte sent is missing from the answer.
    EXPECT_EQ(setAnswer.size(), 12u + 8u + 512u);
    EXPECT_EQ(model_.LogMask(1), mask);

    Bytes get;
    Put32(get, 1);
    const Bytes current = Answer(model_, LogConfig(4, get));
    ASSERT_EQ(current.size(), 12u + 8u + 512u);
    // The answer repeats the equipment at 12 and its last item number at 16, and the mask follows
    // from 20.
    EXPECT_EQ(U32(current, 12), 1u);
    EXPECT_EQ(U32(current, 16), 4095u);
    EXPECT_EQ(Bytes(current.begin() + 20, current.end()), mask);
    Bytes other;
    Put32(other, 3);
    EXPECT_EQ(Answer(model_, LogConfig(4, other)).size(), 12u + 8u + 64u);  // zeros at first

    // Three different refusals: 0x13 for an operation that is not served, 0x15 for a request too
    // short to hold one, and 0x14 for equipment 16, one past the last valid number, 15.
    EXPECT_EQ(Answer(model_, LogConfig(2)).at(0), 0x13);
    EXPECT_EQ(Answer(model_, {0x73, 0, 0}).at(0), 0x15);
    Bytes farEquipment;
    Put32(farEquipment, 16);
    EXPECT_EQ(Answer(model_, LogConfig(4, farEquipment)).at(0), 0x14);
}

TEST_F(Model, NvItemsEfsFilesAndFtmLogs) {
    Bytes read{0x26};
    Put16(read, 0);
    // The request already has the size of its answer: one command byte, the item number, 128 data
    // bytes and a 16-bit status, 133 in all. The simulator fills in the data from offset 3 and the
    // status at the end.
    read.insert(read.end(), 128, 0);
    Put16(read, 0);
    const Bytes esn = Answer(model_, read);
    ASSERT_EQ(esn.size(), read.size());
    EXPECT_EQ(U32(esn, 3), 0x8A5C3E21u);
    EXPECT_EQ(esn[esn.size() - 2], 0);

    Bytes unknown = read;
    // Only the low byte of the item number changes, which makes it item 0x0099.
    unknown[1] = 0x99;
    EXPECT_EQ(Answer(model_, unknown)[unknown.size() - 2], 5);  // never written

    Bytes write{0x4B, 0x30, 0x02, 0x00};
    Put16(write, 0x99);
    Put16(write, 0);
    Bytes data(128, 0);
    data[0] = 0x42;
    write.insert(write.end(), data.begin(), data.end());
    // The status is sent as 0xFFFF, so the zero found in the answer must have been written by the
    // simulator.
    Put16(write, 0xFFFF);
    const Bytes written = Answer(model_, write);
    EXPECT_EQ(written.size(), write.size());
    EXPECT_EQ(written[written.size() - 2] | written[written.size() - 1], 0);
    EXPECT_EQ(model_.NvItem(0x99), data);
    // The same read that failed with status 5 now returns the byte written through the other
    // command, so both work on one store.
    EXPECT_EQ(Answer(model_, unknown)[3], 0x42);

    Bytes put{0x4B, 0x13, 0x26, 0x00};
    // The length of the data alone. The path behind the data has no length of its own and ends at
    // its zero byte.
    Put32(put, 3);
    Put32(put, 0x80040);
    Put16(put, 1);
    put.insert(put.end(), {0x01, 0x02, 0x03});
    const std::string path = "/nv/item_files/x";
    put.insert(put.end(), path.begin(), path.end());
    put.push_back(0);
    EXPECT_EQ(Answer(model_, put), (Bytes{0x4B, 0x13, 0x26, 0x00, 0, 0, 0, 0}));
    EXPECT_EQ(model_.EfsFile(path), (Bytes{0x01, 0x02, 0x03}));
    put.pop_back();  // no terminating zero: refused
    // The answer's error word at 4, which is 0 when the file was stored.
    EXPECT_EQ(U32(Answer(model_, put), 4), 22u);

    Bytes enable{0x4B, 0x0B, 0x09, 0x00, 0x00, 0x00, 0, 0, 0, 0};
    Put16(enable, 17);
    Put32(enable, 20);
    Put32(enable, 1);
    EXPECT_EQ(Answer(model_, enable), enable);
    EXPECT_TRUE(model_.IsFtmLogEnabled(17));
    // The byte at 4 chooses between on (0) and off (1).
    Bytes disable{0x4B, 0x0B, 0x09, 0x00, 0x01, 0x00, 0, 0, 0, 0};
    Put16(disable, 17);
    Answer(model_, disable);
    EXPECT_FALSE(model_.IsFtmLogEnabled(17));

    const auto at = model_.HandleAtCommand("AT$VNDMG\r");
    ASSERT_EQ(at.size(), 1u);
    // Raw, because the answer to an AT command is plain text and not an HDLC frame.
    EXPECT_TRUE(at[0].raw);
    EXPECT_EQ(std::string(at[0].payload.begin(), at[0].payload.end()), "\r\nOK\r\n");
}

TEST_F(Model, NoBuiltInAnswerStartsWithAnAsynchronousFirstByte) {
    // A fixed seed gives the same 3000 requests in every run, so a failure can be repeated.
    std::mt19937 random(11);
    // First bytes that mark packets sent without a request. A random request may begin with one of
    // them too, so the model must not simply echo what it does not know.
    const std::uint8_t forbidden[] = {0x10, 0x1F, 0x60, 0x79, 0x92, 0x98, 0x99, 0x9C, 0x9D};
    for (int i = 0; i < 3000; ++i) {
        // Lengths from 1 to 40, so a request always has a first byte.
        Bytes request(1 + random() % 40);
        for (auto& b : request)
            b = static_cast<std::uint8_t>(random());
        for (const OutPacket& packet : model_.HandleRequest(request)) {
            ASSERT_FALSE(packet.payload.empty());
            for (std::uint8_t f : forbidden)
                ASSERT_NE(packet.payload[0], f) << "request starting " << int{request[0]};
        }
    }
}

TEST_F(Model, FaultsScriptsAndRespondersInTheirOrder) {
    const Bytes loopback{0x7B, 0x01};
    model_.FaultSilence(2);
    EXPECT_TRUE(model_.HandleRequest(loopback).empty());
    EXPECT_TRUE(model_.HandleRequest(loopback).empty());
    EXPECT_EQ(Answer(model_, loopback), loopback);

    model_.FaultNegativeAnswer(0x18, 1);
    // The error byte given, followed by the whole request.
    EXPECT_EQ(Answer(model_, loopback), (Bytes{0x18, 0x7B, 0x01}));

    // All five faults apply to the next request together. The zero burst and the wrong packet
    // become packets of their own in front, while the bad FCS, the split and the delay are marks
    // on the real answer, which comes last.
    model_.FaultWrongFirstByteFirst(1);
    model_.FaultZeroBurstBeforeAnswer(3, 1);
    model_.FaultBadFcs(1);
    model_.FaultSplitAnswer(2, 9, 1);
    model_.FaultSlowReply(40, 1);
    const auto packets = model_.HandleRequest(loopback);
    ASSERT_EQ(packets.size(), 3u);
    EXPECT_TRUE(packets[0].raw);
    // Three zeros as asked and a closing flag, 0x7E, so that the burst ends as a frame of its own
    // and does not run into the next one.
    EXPECT_EQ(packets[0].payload, (Bytes{0, 0, 0, 0x7E}));
    EXPECT_EQ(packets[1].payload[0], 0x77);
    EXPECT_TRUE(packets[2].badFcs);
    EXPECT_EQ(packets[2].splitAt, 2u);
    EXPECT_EQ(packets[2].delayMs, 40u);
    EXPECT_EQ(model_.HandleRequest(loopback).size(), 1u);  // each fault was for one request

    // A responder passes what it does not take; newer responders come first;
    // scripts come before every responder.
    model_.AddResponder("old", [](const Bytes& r, HandsetModel&) -> std::optional<std::vector<OutPacket>> {
        if (r[0] != 0x4B)
            return std::nullopt;
        return std::vector<OutPacket>{{{0x4B, 0x01}, 0}};
    });
    model_.AddResponder("new", [](const Bytes& r, HandsetModel&) -> std::optional<std::vector<OutPacket>> {
        if (r.size() < 2 || r[1] != 0x0B)
            return std::nullopt;
        return std::vector<OutPacket>{{{0x4B, 0x0B, 0x02}, 0}, {{0x10, 0x00}, 25}};
    });
    // The newer responder is asked first and passes, as the second byte is not 0x0B, so the older
    // one answers.
    EXPECT_EQ(Answer(model_, {0x4B, 0x12}), (Bytes{0x4B, 0x01}));
    const auto ftm = model_.HandleRequest({0x4B, 0x0B});
    // Both responders would take this request. Two packets show that the newer one did, as the
    // older one gives a single packet.
    ASSERT_EQ(ftm.size(), 2u);
    EXPECT_EQ(ftm[1].delayMs, 25u);
    std::vector<kora::sim::ScriptRule> rules;
    std::string error;
    ASSERT_TRUE(kora::sim::ParseScript("# a comment\n4B ?? => +5 4B 0B 03 ; +10 4B 0B 04\n", rules, error))
        << error;
    // Limits the rule to one use.
    rules[0].remaining = 1;
    model_.AddScript(rules[0]);
    const auto scripted = model_.HandleRequest({0x4B, 0x0B});
    ASSERT_EQ(scripted.size(), 2u);
    EXPECT_EQ(scripted[0].payload, (Bytes{0x4B, 0x0B, 0x03}));
    // Each delay stands for itself: the second packet has 10, not 5 + 10.
    EXPECT_EQ(scripted[1].delayMs, 10u);
    EXPECT_EQ(model_.HandleRequest({0x4B, 0x0B}).size(), 2u);  // the rule is used up: the responder again
}

TEST(Script, PatternsAndErrors) {
    std::vector<kora::sim::ScriptRule> rules;
    std::string error;
    // Without "$" a pattern matches any request that begins with it, so "00" also takes 00 01.
    // With "$" the request must end there. "-" means that the request gets no answer.
    ASSERT_TRUE(kora::sim::ParseScript("7B ?? 01 $ => 7B\n00 => -\n\n", rules, error)) << error;
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_TRUE(rules[0].pattern.Matches({0x7B, 0x55, 0x01}));
    EXPECT_FALSE(rules[0].pattern.Matches({0x7B, 0x55, 0x01, 0x00}));
    EXPECT_FALSE(rules[0].pattern.Matches({0x7B, 0x55}));
    EXPECT_TRUE(rules[1].answers.empty());
    EXPECT_TRUE(rules[1].pattern.Matches({0x00, 0x01}));
    // No arrow, a digit that is not hex, a value above one byte, a delay that is not a number, and
    // "$" before the end of the pattern.
    for (const char* bad : {"7B 01", "7G => 00", "7B => 1FF", "7B => +x 00", "7B $ 01 => 00"}) {
        rules.clear();
        EXPECT_FALSE(kora::sim::ParseScript(std::string("\n") + bad, rules, error)) << bad;
        EXPECT_EQ(error.rfind("line 2:", 0), 0u) << error;
    }
}

TEST(Transcript, RequestsAnswersAndFramingErrorsWithTimes) {
    auto clock = std::make_shared<ManualSimClock>(500);
    HandsetModel model(clock);
    model.HandleRequest({0x7B});
    clock->Advance(20);
    model.NoteFramingError("bad FCS", {0x01, 0x02});
    model.InjectUnsolicited(OutPacket{HandsetModel::Message("x"), 0});
    const auto entries = model.GetTranscript().Entries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].kind, TranscriptEntry::Kind::Request);
    EXPECT_EQ(entries[0].timeMs, 500u);
    EXPECT_EQ(entries[1].kind, TranscriptEntry::Kind::Answer);
    EXPECT_EQ(entries[2].timeMs, 520u);
    EXPECT_EQ(entries[3].kind, TranscriptEntry::Kind::Unsolicited);
    std::ostringstream text;
    model.GetTranscript().Write(text);
    // 34 characters are the two whole lines, 15 and 14 with their line feeds, and the first five
    // of the third.
    EXPECT_EQ(text.str().substr(0, 34), "500 request 7B\n500 answer 7B\n520 f");
    EXPECT_NE(text.str().find("520 framing-error 01 02 # bad FCS\n"), std::string::npos);
}

TEST(Framing, TheReaderReportsAtCommandsAndBrokenFrames) {
    kora::sim::hdlc::FrameReader reader;
    std::vector<Bytes> frames;
    std::vector<std::string> at, errors;
    const kora::sim::hdlc::FrameReader::Handlers handlers{
        [&](const Bytes& p) { frames.push_back(p); }, [&](const std::string& l) { at.push_back(l); },
        [&](const std::string& e, const Bytes&) { errors.push_back(e); }};
    // 0x7D is the escape byte itself, so this payload comes back intact only if escaping and
    // unescaping both work.
    Bytes stream = kora::sim::hdlc::Encode({0x7D, 0x04}, true);
    // Plain text between two frames, ended by its carriage return and not by a flag.
    const std::string command = "AT$VNDMG\r";
    stream.insert(stream.end(), command.begin(), command.end());
    for (std::uint8_t b : kora::sim::hdlc::Encode({0x00}, false, true))
        stream.push_back(b);
    // Two faults in a row. An escape directly before the flag aborts the first frame, and the
    // single byte 05 is too short to hold even the two FCS bytes. The 0x41 is also the letter A,
    // which alone must not be taken for an AT command.
    stream.insert(stream.end(), {0x41, 0x7D, 0x7E, 0x05, 0x7E});
    // No flag comes for 17000 bytes. The whole run must give one error and not several.
    stream.insert(stream.end(), 17000, 0x41);
    stream.push_back(0x7E);
    reader.Feed(stream.data(), stream.size(), handlers);
    EXPECT_EQ(frames, std::vector<Bytes>{Bytes({0x7D, 0x04})});
    EXPECT_EQ(at, std::vector<std::string>{command});
    EXPECT_EQ(errors,
              (std::vector<std::string>{"bad FCS", "aborted frame", "short frame", "overlong frame"}));
}

TEST(Wire, LineTimeSplitsMergesAndOrder) {
    kora::sim::WireScheduler wire;
    // With a start and a stop bit a byte takes 10 bits, so 10000 baud carry 1000 bytes a second.
    wire.SetBaudRate(10000);  // 1 ms a byte
    const OutPacket first{{0x7B, 0x01}, 0};
    const OutPacket delayed{{0x00}, 100};
    const OutPacket early{{0x1F}, 0};  // sent later, but before the delayed answer starts
    // Line times are taken from the encoded frames, because FCS, flag and escapes add to the
    // payload.
    const std::uint64_t n1 = kora::sim::hdlc::Encode(first.payload, false).size();
    const std::uint64_t n2 = kora::sim::hdlc::Encode(delayed.payload, false).size();
    const std::uint64_t n3 = kora::sim::hdlc::Encode(early.payload, false).size();
    wire.Schedule({first, delayed}, 1000);
    wire.Schedule({early}, 1000 + n1 + 5);
    // A chunk is due when its last byte has crossed the line, not when its first byte starts.
    EXPECT_EQ(wire.NextDueMs(), 1000 + n1);
    EXPECT_TRUE(wire.TakeDue(1000 + n1 - 1).empty());
    EXPECT_EQ(wire.TakeDue(1000 + n1).size(), 1u);
    // The later packet overtakes the delayed one, whose place on the line is not reserved before
    // 1100.
    EXPECT_EQ(wire.TakeDue(1000 + n1 + 5 + n3).size(), 1u);
    // The delayed packet still starts at 1000 + 100, as the line is free again by then.
    EXPECT_TRUE(wire.TakeDue(1100 + n2 - 1).empty());
    EXPECT_EQ(wire.TakeDue(1100 + n2).size(), 1u);
    EXPECT_TRUE(wire.Empty());
    // A chunk waits while the line is busy.
    wire.Schedule({first, first}, 2000);
    EXPECT_EQ(wire.TakeDue(2000 + n1).size(), 1u);
    EXPECT_TRUE(wire.TakeDue(2000 + 2 * n1 - 1).empty());
    EXPECT_EQ(wire.TakeDue(2000 + 2 * n1).size(), 1u);

    // A baud rate of 0 switches the line time off, and chunks are due the moment they start.
    wire.SetBaudRate(0);
    wire.SetLeadingFlag(true);
    OutPacket split{{0x7B, 0x01, 0x02}, 0};
    split.splitAt = 2;
    split.splitGapMs = 30;
    wire.Schedule({split}, 3000);
    const auto firstPart = wire.TakeDue(3000);
    ASSERT_EQ(firstPart.size(), 1u);
    // splitAt counts bytes on the wire, so the leading flag is one of the two.
    EXPECT_EQ(firstPart[0], (Bytes{0x7E, 0x7B}));
    // The second part waits for the whole gap: nothing at 3029, the rest at 3000 + 30.
    EXPECT_TRUE(wire.TakeDue(3029).empty());
    EXPECT_EQ(wire.TakeDue(3030).size(), 1u);

    OutPacket merged{{0x1F}, 0};
    merged.mergeWithNext = true;
    wire.Schedule({merged, OutPacket{{0x7B}, 0}}, 4000);
    const auto together = wire.TakeDue(4000);
    // The two frames arrive as a single chunk, each still with its own leading flag.
    ASSERT_EQ(together.size(), 1u);
    Bytes expected = kora::sim::hdlc::Encode({0x1F}, true);
    const Bytes second = kora::sim::hdlc::Encode({0x7B}, true);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(together[0], expected);
}

TEST(Pipe, AnswersBecomeReadableAtTheirTimeAndFailuresAreInjectable) {
    auto clock = std::make_shared<ManualSimClock>(0);
    HandsetModel model(clock);
    model.SetReplyDelayMs(50);
    kora::sim::CallbackHandset pipe(model, 41);
    // A number can belong to one pipe at a time, and the pipe above still holds 41.
    EXPECT_THROW(kora::sim::CallbackHandset(model, 41), std::invalid_argument);
    const Bytes frame = kora::sim::hdlc::Encode({0x7B, 0x05}, false);
    std::int32_t written = 0;
    // Write() and Read() are static and find their pipe by the number passed, which is why the
    // first argument can be null.
    ASSERT_EQ(kora::sim::CallbackHandset::Write(nullptr, 41, static_cast<std::int32_t>(frame.size()),
                                                frame.data(), &written),
              0);
    EXPECT_EQ(written, static_cast<std::int32_t>(frame.size()));
    std::uint8_t buffer[64];
    std::int32_t count = sizeof buffer;
    // Nothing to read yet is a success with a count of 0, not an error.
    ASSERT_EQ(kora::sim::CallbackHandset::Read(nullptr, 41, &count, buffer), 0);
    EXPECT_EQ(count, 0);
    clock->Advance(50);
    // count goes in as the room in the buffer and comes back as the number of bytes read.
    count = 3;  // a small buffer: the rest stays for the next read
    ASSERT_EQ(kora::sim::CallbackHandset::Read(nullptr, 41, &count, buffer), 0);
    EXPECT_EQ(count, 3);
    count = sizeof buffer;
    ASSERT_EQ(kora::sim::CallbackHandset::Read(nullptr, 41, &count, buffer + 3), 0);
    EXPECT_EQ(Bytes(buffer, buffer + 3 + count), frame);

    pipe.FailWrites(1);
    EXPECT_NE(kora::sim::CallbackHandset::Write(nullptr, 41, 1, frame.data(), &written), 0);
    pipe.FailReads(1);
    EXPECT_NE(kora::sim::CallbackHandset::Read(nullptr, 41, &count, buffer), 0);
    // The one injected write failure is already used up, so this error comes from the number 42.
    EXPECT_NE(kora::sim::CallbackHandset::Write(nullptr, 42, 1, frame.data(), &written), 0);  // no pipe there

    // Unsolicited packets reach the pipe too.
    model.InjectUnsolicited(OutPacket{HandsetModel::Message("up"), 0});
    count = sizeof buffer;
    // The clock has not moved since the injection, so the reply delay of 50 ms does not hold back
    // unsolicited packets.
    ASSERT_EQ(kora::sim::CallbackHandset::Read(nullptr, 41, &count, buffer), 0);
    EXPECT_EQ(Bytes(buffer, buffer + count), kora::sim::hdlc::Encode(HandsetModel::Message("up"), false));
}

TEST(Pipe, UnframedRequestsAreOneWriteEach) {
    HandsetModel model;
    // With framing off there are no flags to mark a request's end, so the bounds of each write do
    // it.
    kora::sim::CallbackHandset pipe(model, 43, false);
    const Bytes request{0x7B, 0x09};
    std::int32_t written = 0;
    kora::sim::CallbackHandset::Write(nullptr, 43, 2, request.data(), &written);
    kora::sim::CallbackHandset::Write(nullptr, 43, 2, request.data(), &written);
    // Two equal writes stay two requests and are not joined into one of four bytes.
    EXPECT_EQ(model.GetTranscript().Requests(), (std::vector<Bytes>{request, request}));
}

}  // namespace
