// HDLC framing in both directions: golden frames, the de-framer's edge cases,
// the sender's limits, and a seeded fuzz run.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ProtAHDLC.h"
#include "SerialPort.h"
#include "capture_transport.h"
#include "kora_sim/handset_framing.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// An empty result means the framer refused. That is unambiguous, because even an empty payload
// gives three bytes. The spare room lets the framer's own limits decide and not the size of the
// buffer.
Bytes Encode(const Bytes& payload, bool leadingFlag = false) {
    Bytes frame(kHdlcMaxFrame + 8);
    const std::size_t n =
        HdlcEncodeFrame(payload.data(), payload.size(), leadingFlag, frame.data(), frame.size());
    frame.resize(n);
    return frame;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Runs blocks through one de-framer and keeps the packets it delivers.
std::vector<Bytes> Deframe(const std::vector<Bytes>& blocks) {
    // One de-framer sees all blocks of a call, so partial packets and pending escapes carry over
    // between blocks, but nothing carries over between calls. Bytes still waiting at the end are
    // not reported.
    CHdlcDeframer deframer;
    std::vector<Bytes> packets;
    const CHdlcDeframer::Delivery deliver = [&](const std::uint8_t* packet, int size) {
        // The bytes are copied during the callback, so nothing depends on how long the de-framer's
        // buffer stays unchanged.
        packets.emplace_back(packet, packet + size);
    };
    for (const Bytes& block : blocks)
        deframer.Consume(block.data(), block.size(), deliver);
    return packets;
}

// The packet as delivered: payload and its two FCS bytes.
Bytes WithFcs(const Bytes& payload) {
    // The FCS goes out complemented and low byte first: 0x5F9D for the loopback payload becomes 9D
    // 5F. These bytes are unescaped, as the receiver hands them over.
    const std::uint16_t fcs =
        static_cast<std::uint16_t>(~HdlcFcs16(kHdlcFcsInit, payload.data(), payload.size()));
    Bytes out = payload;
    out.push_back(static_cast<std::uint8_t>(fcs));
    out.push_back(static_cast<std::uint8_t>(fcs >> 8));
    return out;
}

// None of the 11 bytes needs escaping, so its frame is simply the payload, two FCS bytes and the
// flag, 14 bytes in all.
const Bytes kLoopback = {0x7B, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09};

TEST(HdlcFrames, GoldenFramesAndStuffing) {
    EXPECT_EQ(static_cast<std::uint16_t>(~HdlcFcs16(kHdlcFcsInit, kLoopback.data(), kLoopback.size())),
              0x5F9D);
    EXPECT_EQ(Encode(kLoopback), Concat({kLoopback, {0x9D, 0x5F, 0x7E}}));
    // With no payload the FCS keeps its start value FFFF, whose complement gives the two zero
    // bytes.
    EXPECT_EQ(Encode({}), (Bytes{0x00, 0x00, 0x7E}));
    EXPECT_EQ(Encode({}, true), (Bytes{0x7E, 0x00, 0x00, 0x7E}));
    // Only 7D and 7E are escaped.
    EXPECT_EQ(Encode({0x7D, 0x7E, 0x7C, 0x5D, 0x20}).size(), 5u + 2u + 2u + 1u);
    // Escaping puts 7D in front and flips bit 0x20, so 7D becomes 7D 5D and 7E becomes 7D 5E.
    const Bytes stuffed = Encode({0x7D, 0x7E});
    EXPECT_EQ(Bytes(stuffed.begin(), stuffed.begin() + 4), (Bytes{0x7D, 0x5D, 0x7D, 0x5E}));
    // The good residue over payload and FCS.
    const Bytes packet = WithFcs(kLoopback);
    // Running the FCS on over its own two bytes ends in a constant, so a receiver can check a
    // packet without first separating payload and FCS.
    EXPECT_EQ(HdlcFcs16(kHdlcFcsInit, packet.data(), packet.size()), kHdlcFcsGood);
}

TEST(HdlcFrames, AnFcsByteThatNeedsEscapingIsEscaped) {
    // Search a one-byte payload whose FCS holds a 7E or 7D byte.
    for (int b = 0; b < 256; ++b) {
        const Bytes payload{static_cast<std::uint8_t>(b)};
        const Bytes packet = WithFcs(payload);
        // Index 0 is the payload byte; indexes 1 and 2 are the FCS bytes this test is looking for.
        if (packet[1] != 0x7E && packet[1] != 0x7D && packet[2] != 0x7E && packet[2] != 0x7D)
            continue;
        const Bytes frame = Encode(payload);
        // Without an escape the frame would be one payload byte, two FCS bytes and the flag,
        // exactly four.
        EXPECT_GT(frame.size(), 4u);
        EXPECT_EQ(Deframe({frame}), std::vector<Bytes>{packet});
        // The first hit is enough. Running out of candidates fails below, so the test cannot pass
        // without having checked a frame.
        return;
    }
    FAIL() << "no one-byte payload has an FCS byte to escape";
}

TEST(HdlcFrames, PayloadAndFrameLimits) {
    // The largest payload: 16,381 + 2 FCS bytes + 1 flag fills the frame limit exactly, which
    // holds because nothing here needs an escape.
    EXPECT_EQ(Encode(Bytes(16381, 0x41)).size(), 16384u);
    EXPECT_TRUE(Encode(Bytes(16382, 0x41)).empty());
    EXPECT_TRUE(Encode(Bytes(16381, 0x41), true).empty());  // the leading flag makes it 16,385
    EXPECT_TRUE(Encode(Bytes(8200, 0x7E)).empty());         // escaping grows it past 16,384
    // The escaped size counts, not the payload size: 16,380 + 3 = 16,383 still fits, whereas 8,200
    // flags would need 16,403 bytes.
    EXPECT_EQ(Encode(Bytes(8190, 0x7E)).size(), 8190u * 2 + 3);
    Bytes small(10);
    // The frame needs 14 bytes and the area has 10. The framer returns 0 and not a shortened
    // length.
    EXPECT_EQ(HdlcEncodeFrame(kLoopback.data(), kLoopback.size(), false, small.data(), small.size()), 0u);
}

TEST(HdlcSender, SendFramesOrCopiesAndRefusesOversizedPayloads) {
    DataLogFileHandler log;
    CSerialPort port;
    ASSERT_TRUE(port.SetUserTransport(nullptr, 3, CaptureTransport::Write, CaptureTransport::Read,
                                      CaptureTransport::Flush));
    CProtAHDLC framing;
    // Send needs both a bound port and a log. The refusals are tried in steps, so each missing
    // part is seen to matter.
    EXPECT_FALSE(framing.Send(kLoopback.data(), 11, 100, false));  // no port, no log
    ASSERT_TRUE(framing.BindPort(&port));
    EXPECT_FALSE(framing.Send(kLoopback.data(), 11, 100, false));  // no log
    framing.SetLog(&log);

    // The capture buffer is static and keeps growing across sends, so it is cleared before each
    // comparison.
    CaptureTransport::written.clear();
    EXPECT_TRUE(framing.Send(kLoopback.data(), 11, 100, true));
    EXPECT_EQ(CaptureTransport::written, Concat({{0x7E}, kLoopback, {0x9D, 0x5F, 0x7E}}));
    // The return value is false although the setting takes hold: the next send passes false for
    // its own leading flag and still starts with 7E.
    EXPECT_FALSE(framing.SetLeadingFlag(true));
    CaptureTransport::written.clear();
    EXPECT_TRUE(framing.Send(kLoopback.data(), 11, 100, false));
    EXPECT_EQ(CaptureTransport::written.front(), 0x7E);
    // Left on, the flag would add a byte to later frames, and the 16,381-byte payload below would
    // no longer fit.
    framing.SetLeadingFlag(false);

    // In this mode the payload goes out as it is, and even the requested leading flag is left out.
    framing.SetMode(1);  // raw
    CaptureTransport::written.clear();
    EXPECT_TRUE(framing.Send(kLoopback.data(), 11, 100, true));
    EXPECT_EQ(CaptureTransport::written, kLoopback);
    // The size checks below are about framing, so the framed mode has to be back first.
    framing.SetMode(0);

    const Bytes big(16382, 0x41);
    EXPECT_FALSE(framing.Send(big.data(), 16382, 100, false));
    EXPECT_TRUE(framing.Send(big.data(), 16381, 100, false));
    const Bytes flags(8200, 0x7E);
    EXPECT_FALSE(framing.Send(flags.data(), 8200, 100, false));
    CaptureTransport::written.clear();
    // The flush sends a lone flag, which ends any partial frame at the receiver.
    EXPECT_TRUE(framing.FlushPhoneBuffer());
    EXPECT_EQ(CaptureTransport::written, Bytes{0x7E});
}

TEST(HdlcDeframer, EdgeCases) {
    const Bytes version = {0x00, 0x00, 0x00, 0x31, 0x32};  // an answer that starts with zeros
    const Bytes bigAnswer = [] {
        Bytes b(10000);
        // Multiplying by 7 runs through all 256 byte values, so the long answer contains many
        // flags and escapes to stuff. The first byte would come out as zero and is replaced below.
        for (std::size_t i = 0; i < b.size(); ++i)
            b[i] = static_cast<std::uint8_t>(i * 7);
        b[0] = 0x4B;
        return b;
    }();
    Bytes badFcs = Encode(kLoopback);
    // This hits the high FCS byte just ahead of the closing flag: 5F becomes 5E. The new value
    // needs no escape, so the frame keeps its shape and fails on the FCS alone.
    badFcs[badFcs.size() - 2] ^= 0x01;
    const Bytes frame = Encode(kLoopback);
    // Five bytes in is the middle of the payload, so the first block ends with an open packet.
    const std::size_t cut = 5;
    const Bytes escaped = Encode({0x7B, 0x7E});  // 7B 7D 5E ...
    const Bytes versionFrame = Encode(version);

    struct Case {
        const char* name;
        std::vector<Bytes> blocks;
        std::vector<Bytes> packets;
    };
    // The block borders are part of each case, since they test what is kept between calls.
    // Expected packets include their FCS bytes, except for the hand-written asynchronous ones,
    // which carry none and are delivered just as they stand.
    const std::vector<Case> cases = {
        {"a 10,000-byte answer with a good FCS", {Encode(bigAnswer)}, {WithFcs(bigAnswer)}},
        {"two frames in one block",
         {Concat({frame, Encode({0x26, 0x01})})},
         {WithFcs(kLoopback), WithFcs({0x26, 0x01})}},
        {"a frame split over two blocks",
         {Bytes(frame.begin(), frame.begin() + cut), Bytes(frame.begin() + cut, frame.end())},
         {WithFcs(kLoopback)}},
        {"an escape that ends a block applies to the next",
         {{0x7B, 0x7D}, Concat({{0x5E}, Bytes(escaped.begin() + 3, escaped.end())})},
         {WithFcs({0x7B, 0x7E})}},
        {"leading and repeated flags",
         {Concat({{0x7E, 0x7E, 0x7E}, frame, {0x7E, 0x7E}})},
         {WithFcs(kLoopback)}},
        {"a wrong FCS drops the frame", {Concat({badFcs, frame})}, {WithFcs(kLoopback)}},
        {"asynchronous first bytes skip the FCS check",
         {{0x79, 0x01, 0x02, 0x11, 0x22, 0x7E, 0x10, 0x05, 0x7E, 0x1F, 0x7E, 0x60, 0x00, 0x7E, 0x92, 0x01,
           0x7E}},
         {{0x79, 0x01, 0x02, 0x11, 0x22}, {0x10, 0x05}, {0x1F}, {0x60, 0x00}, {0x92, 0x01}}},
        {"a flag after an escape aborts the frame and the escape",
         {Concat({{0x7B, 0x01, 0x7D, 0x7E}, frame})},
         {WithFcs(kLoopback)}},
        {"an all-zero packet ended by a flag is erased",
         {{0x00, 0x00, 0x00, 0x7E}, frame},
         {WithFcs(kLoopback)}},
        {"the empty payload is all zeros too", {Encode({})}, {}},
        {"zeros at a block end wait: an answer cut after its zeros survives",
         {Bytes(versionFrame.begin(), versionFrame.begin() + 3),
          Bytes(versionFrame.begin() + 3, versionFrame.end())},
         {WithFcs(version)}},
        {"zeros at a block end wait: a zero burst ended later by a flag is erased",
         {Bytes(20, 0x00), {0x00, 0x00, 0x7E}, frame},
         {WithFcs(kLoopback)}},
    };
    // Each case gets a de-framer of its own, so what one leaves open cannot reach the next.
    for (const Case& c : cases)
        EXPECT_EQ(Deframe(c.blocks), c.packets) << c.name;
}

// Zeros of line noise wait at a block end as a version answer's first zeros
// would; the frame they end up in front of still arrives, and a version answer
// keeps its own zeros whether or not noise came before it.
TEST(HdlcDeframer, ZerosOfNoiseAheadOfAFrameAreDropped) {
    const Bytes version = {0x00, 0x00, 0x00, 0x31, 0x32};
    const Bytes versionFrame = Encode(version);
    const Bytes answer = {0x4B, 0x01, 0x02};
    // Pins the exact bytes because a case below writes this frame by hand with its last FCS byte
    // changed from D3 to D4.
    ASSERT_EQ(Encode(answer), (Bytes{0x4B, 0x01, 0x02, 0xD6, 0xD3, 0x7E}));
    // The first byte 10 marks asynchronous traffic, which is not judged by its FCS, so that cannot
    // show where the noise ends.
    const Bytes log = {0x10, 0x00, 0x04, 0x00};
    // Almost all zeros inside, to show that just the run ahead of the first byte is dropped and
    // zeros within the answer stay.
    Bytes bigAnswer(9000, 0x00);
    bigAnswer[0] = 0x4B;
    bigAnswer[8999] = 0x01;
    struct Case {
        const char* name;
        std::vector<Bytes> blocks;
        std::vector<Bytes> packets;
    };
    // The FCS decides how many zeros are noise. Two zeros before the version frame make a run of
    // five, and removing exactly two leaves a good FCS, so the answer keeps its own three.
    const std::vector<Case> cases = {
        {"two zeros in the block before a frame", {{0x00, 0x00}, Encode(answer)}, {WithFcs(answer)}},
        {"zeros after a frame's flag in the same block",
         {Concat({Encode(kLoopback), {0x00, 0x00, 0x00}, Encode(answer)})},
         {WithFcs(kLoopback), WithFcs(answer)}},
        {"many zeros before a long frame", {Bytes(3000, 0x00), Encode(bigAnswer)}, {WithFcs(bigAnswer)}},
        {"noise before a version answer leaves its zeros",
         {{0x00, 0x00}, versionFrame},
         {WithFcs(version)}},
        {"a version answer split after its zeros still arrives whole",
         {Bytes(versionFrame.begin(), versionFrame.begin() + 3), Bytes(versionFrame.begin() + 3, versionFrame.end())},
         {WithFcs(version)}},
        {"noise and a version answer split after its zeros",
         {{0x00}, Bytes(versionFrame.begin(), versionFrame.begin() + 2),
          Bytes(versionFrame.begin() + 2, versionFrame.end())},
         {WithFcs(version)}},
        {"asynchronous traffic behind noise", {{0x00}, Encode(log)}, {WithFcs(log)}},
        {"a frame that is bad without the zeros too is dropped",
         {{0x00, 0x00}, {0x4B, 0x01, 0x02, 0xD6, 0xD4, 0x7E}, Encode(answer)},
         {WithFcs(answer)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Deframe(c.blocks), c.packets) << c.name;
}

TEST(HdlcDeframer, OverlongDataIsDiscardedAnd13310ByteFramesDropped) {
    // A 13,311th byte before a flag discards the 13,310 gathered; the bytes after
    // it start again and fail their FCS; the next frame comes through.
    Bytes overlong(13311, 0x41);
    // The flag closes whatever the overflow left, so the next frame starts on its own.
    overlong.push_back(0x7E);
    EXPECT_EQ(Deframe({overlong, Encode(kLoopback)}), std::vector<Bytes>{WithFcs(kLoopback)});
    // Exactly 13,310 bytes with a good FCS: dropped, unless asynchronous.
    const Bytes payload(13308, 0x41);
    // 13,308 bytes plus the FCS reach 13,310, the size at which a packet is dropped despite its
    // good FCS.
    EXPECT_TRUE(Deframe({Encode(payload)}).empty());
    Bytes asyncPayload = payload;
    asyncPayload[0] = 0x10;
    // With 10 in front, the packet of the same size is delivered.
    EXPECT_EQ(Deframe({Encode(asyncPayload)}).size(), 1u);
    const Bytes fits(13307, 0x41);
    // One byte less gives 13,309, the largest checked packet that is still delivered.
    EXPECT_EQ(Deframe({Encode(fits)}), std::vector<Bytes>{WithFcs(fits)});
}

TEST(HdlcDeframer, FramesOfEitherSideReadEachOther) {
    // The simulator's framing (its own code) and the library's must agree.
    std::mt19937 random(7);
    // The generator has a fixed seed, so the same 200 payloads come up in each run and a failure
    // can be repeated.
    for (int i = 0; i < 200; ++i) {
        Bytes payload(random() % 300 + 1);
        // About a quarter of the bytes are forced to 7D or 7E, far more than chance would give, so
        // escaping is exercised in most payloads.
        for (auto& b : payload)
            b = static_cast<std::uint8_t>(random() % 4 == 0 ? 0x7D + random() % 2 : random());
        // A fixed first byte keeps the payload off the paths for asynchronous traffic and for
        // leading zeros.
        payload[0] = 0x4B;
        EXPECT_EQ(kora::sim::hdlc::Encode(payload, i % 2 == 0), Encode(payload, i % 2 == 0));
        EXPECT_EQ(Deframe({kora::sim::hdlc::Encode(payload, false)}), std::vector<Bytes>{WithFcs(payload)});
        kora::sim::hdlc::FrameReader reader;
        std::vector<Bytes> read;
        const Bytes frame = Encode(payload);
        reader.Feed(frame.data(), frame.size(),
                    {[&](const Bytes& p) { read.push_back(p); }, nullptr, nullptr});
        // The simulator's reader returns the payload without its FCS, whereas the library's packet
        // includes it, hence the different expected values.
        EXPECT_EQ(read, std::vector<Bytes>{payload});
    }
}

TEST(HdlcDeframer, SeededGarbageWithWovenFramesAndRandomCuts) {
    // The seed is the sole source of chance, so the seed named in a failure rebuilds the same
    // stream and the same cuts.
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 random(seed);
        Bytes stream;
        std::vector<Bytes> woven;
        for (int part = 0; part < 60; ++part) {
            // Garbage of every kind: random bytes, flags, escapes, zero runs.
            const std::size_t garbage = random() % 400;
            for (std::size_t i = 0; i < garbage; ++i) {
                // Flags, escapes and zeros each take about a tenth of the garbage, so broken
                // frames, aborted frames and zero runs all turn up often.
                const auto pick = random() % 10;
                stream.push_back(pick == 0   ? 0x7E
                                 : pick == 1 ? 0x7D
                                 : pick == 2 ? 0x00
                                             : static_cast<std::uint8_t>(random()));
            }
            // About one part in eight gets 14,000 bytes without a flag, more than the 13,310 a
            // partial packet can hold, so the overflow happens between good frames too.
            if (random() % 8 == 0)
                stream.insert(stream.end(), 14000, 0x55);  // overlong garbage
            // A frame that follows a flag.
            Bytes payload(random() % 200 + 1);
            for (auto& b : payload)
                b = static_cast<std::uint8_t>(random());
            // The range is 20 to 5F, just below the asynchronous 60, so each woven frame must pass
            // the FCS check to be delivered.
            payload[0] = static_cast<std::uint8_t>(0x20 + random() % 0x40);  // not asynchronous, not zero
            // This flag ends the garbage. Even if that stopped on an escape, the flag aborts it,
            // so the woven frame starts clean.
            stream.push_back(0x7E);
            const Bytes frame = Encode(payload);
            stream.insert(stream.end(), frame.begin(), frame.end());
            woven.push_back(WithFcs(payload));
        }
        std::vector<Bytes> blocks;
        for (std::size_t at = 0; at < stream.size();) {
            // Blocks are 1 to 3,000 bytes long, shortened at the end of the stream, so cuts can
            // fall within a frame or between an escape and its byte.
            const std::size_t n = std::min<std::size_t>(stream.size() - at, 1 + random() % 3000);
            blocks.emplace_back(stream.begin() + static_cast<long>(at),
                                stream.begin() + static_cast<long>(at + n));
            at += n;
        }
        std::size_t next = 0;
        for (const Bytes& packet : Deframe(blocks)) {
            // Woven frames are matched in order. If one were lost, next would stay on it, and the
            // later ones, none of them asynchronous, would fail the check below as well.
            if (next < woven.size() && packet == woven[next]) {
                ++next;
                continue;
            }
            // Anything else must be unchecked asynchronous traffic.
            ASSERT_FALSE(packet.empty());
            EXPECT_TRUE(HdlcIsAsynchronousCommand(packet[0])) << "seed " << seed;
        }
        // Catches frames missing at the end, which the loop alone would not notice.
        EXPECT_EQ(next, woven.size()) << "seed " << seed;
    }
}

}  // namespace
