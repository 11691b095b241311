// Fuzz target of the HDLC framing: any byte stream, cut into blocks of any
// sizes, must give exactly the packets (and the state left between blocks)
// that a plain byte-by-byte reading of the framing rules gives, whatever the
// cuts; every delivered payload framed again must read back as itself; and
// the framer must build exactly the frame the rules describe, or refuse one
// that does not fit.
//
// Input: byte 0 is the control: bits 0-3 the number n of block-size bytes
// that follow, bit 4 a text log with every level on (the de-framer then
// formats its lines, with nowhere to write them), bit 5 a leading flag on the
// frames built again, bits 6-7 how often the stream repeats (1, 4, 16 or 64
// times, so that a short input reaches the partial packet's limit). Then the
// n block sizes (a byte v stands for v + 1 bytes, or (v - 0xEF) KiB from
// 0xF0; they repeat in turn; without any, the stream is one block), then the
// stream.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "DataLogFileHandler.h"
#include "ProtAHDLC.h"
#include "kora_test/fuzz_require.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

using kora_test::Require;

// --- the framing rules, read byte by byte

constexpr std::uint8_t kFlag = 0x7E;
constexpr std::uint8_t kEscape = 0x7D;
constexpr std::size_t kPartialLimit = 13310;
constexpr std::size_t kPayloadLimit = 16381;
constexpr std::size_t kFrameLimit = 16384;
constexpr std::uint16_t kGoodResidue = 0xF0B8;

// RFC 1662's table, computed bit by bit from the reflected polynomial.
const std::array<std::uint16_t, 256>& FcsTable() {
    static const std::array<std::uint16_t, 256> table = [] {
        std::array<std::uint16_t, 256> t{};
        for (unsigned b = 0; b < 256; ++b) {
            unsigned fcs = b;
            for (int bit = 0; bit < 8; ++bit)
                fcs = (fcs & 1u) != 0 ? (fcs >> 1) ^ 0x8408u : fcs >> 1;
            t[b] = static_cast<std::uint16_t>(fcs);
        }
        return t;
    }();
    return table;
}

std::uint16_t Fcs(const std::uint8_t* bytes, std::size_t count) {
    const auto& table = FcsTable();
    unsigned fcs = 0xFFFF;
    for (std::size_t i = 0; i < count; ++i)
        fcs = (fcs >> 8) ^ table[(fcs ^ bytes[i]) & 0xFFu];
    return static_cast<std::uint16_t>(fcs);
}

bool Asynchronous(std::uint8_t first) {
    return first == 0x10 || first == 0x1F || first == 0x60 || first == 0x79 || first == 0x92;
}

// A frame as the rules build it: [7E] stuffed payload and FCS (low byte
// first), 7E.
Bytes ReferenceFrame(const std::uint8_t* payload, std::size_t count, bool leadingFlag) {
    Bytes frame;
    if (leadingFlag)
        frame.push_back(kFlag);
    const auto fcs = static_cast<std::uint16_t>(~Fcs(payload, count));
    auto put = [&](std::uint8_t byte) {
        if (byte == kFlag || byte == kEscape) {
            frame.push_back(kEscape);
            frame.push_back(static_cast<std::uint8_t>(byte ^ 0x20));
        } else {
            frame.push_back(byte);
        }
    };
    for (std::size_t i = 0; i < count; ++i)
        put(payload[i]);
    put(static_cast<std::uint8_t>(fcs));
    put(static_cast<std::uint8_t>(fcs >> 8));
    frame.push_back(kFlag);
    return frame;
}

// The receiving side, one byte at a time, knowing nothing of blocks.
class ReferenceDeframer {
  public:
    void Feed(const Bytes& stream) {
        for (const std::uint8_t byte : stream)
            Byte(byte);
    }
    const std::vector<Bytes>& Packets() const { return m_Packets; }
    std::size_t PartialSize() const { return m_Partial.size(); }
    bool EscapePending() const { return m_Escape; }

  private:
    void Byte(std::uint8_t byte) {
        if (byte == kEscape) {
            m_Escape = true;
            return;
        }
        if (byte == kFlag) {
            // A flag right after an escape aborts the frame; otherwise it ends
            // a packet, or is an idle or leading flag when none is open.
            if (!m_Escape && !m_Partial.empty())
                Complete();
            m_Escape = false;
            m_Partial.clear();
            return;
        }
        if (m_Escape) {
            byte = static_cast<std::uint8_t>(byte ^ 0x20);
            m_Escape = false;
        }
        if (m_Partial.size() == kPartialLimit) {
            m_Partial.clear();  // overlong data: dropped with this byte
            return;
        }
        m_Partial.push_back(byte);
    }

    void Complete() {
        const Bytes& p = m_Partial;
        std::size_t zeros = 0;
        while (zeros < p.size() && p[zeros] == 0)
            ++zeros;
        if (zeros == p.size())
            return;  // all zeros: erased
        if (Asynchronous(p[0])) {
            m_Packets.push_back(p);
            return;
        }
        if (p.size() == kPartialLimit)
            return;
        if (Fcs(p.data(), p.size()) == kGoodResidue) {
            m_Packets.push_back(p);
            return;
        }
        // Zeros of line noise ahead of a frame: the fewest whose removal
        // leaves a good FCS, else all of them ahead of asynchronous traffic.
        for (std::size_t k = 1; k <= zeros; ++k) {
            if (Fcs(p.data() + k, p.size() - k) == kGoodResidue) {
                m_Packets.emplace_back(p.begin() + static_cast<std::ptrdiff_t>(k), p.end());
                return;
            }
        }
        if (zeros > 0 && Asynchronous(p[zeros]))
            m_Packets.emplace_back(p.begin() + static_cast<std::ptrdiff_t>(zeros), p.end());
    }

    Bytes m_Partial;
    bool m_Escape = false;
    std::vector<Bytes> m_Packets;
};

// --- the library's side

struct Cuts {
    std::vector<std::size_t> sizes;  // empty: one block

    std::size_t At(std::size_t index, std::size_t left) const {
        if (sizes.empty())
            return left;
        return std::min(left, sizes[index % sizes.size()]);
    }
};

std::vector<Bytes> Deframe(CHdlcDeframer& deframer, const Bytes& stream, const Cuts& cuts) {
    std::vector<Bytes> packets;
    const CHdlcDeframer::Delivery deliver = [&](const std::uint8_t* packet, int size) {
        Require(size > 0 && static_cast<std::size_t>(size) <= kPartialLimit);
        packets.emplace_back(packet, packet + size);
    };
    std::size_t at = 0;
    for (std::size_t block = 0; at < stream.size(); ++block) {
        const std::size_t n = cuts.At(block, stream.size() - at);
        // Each block in a buffer of its own size, so a read past it shows.
        const auto copy = std::make_unique<std::uint8_t[]>(n);
        std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(at), n, copy.get());
        deframer.Consume(copy.get(), n, deliver);
        at += n;
    }
    return packets;
}

// The framer against the rules, with room to spare, exactly the room and one
// byte short (each output area exactly as large as the room given).
void CheckFramer(const std::uint8_t* payload, std::size_t count, bool leadingFlag) {
    const Bytes reference = ReferenceFrame(payload, count, leadingFlag);
    const bool fits = count <= kPayloadLimit && reference.size() <= kFrameLimit;
    for (const std::size_t room : {kFrameLimit + 16, reference.size(), reference.size() - 1}) {
        const auto out = std::make_unique<std::uint8_t[]>(room);
        const std::size_t n = HdlcEncodeFrame(payload, count, leadingFlag, out.get(), room);
        if (fits && reference.size() <= room) {
            Require(n == reference.size() && std::equal(reference.begin(), reference.end(), out.get()));
        } else {
            Require(n == 0);
        }
    }
}

DataLogFileHandler& VerboseLog() {
    static DataLogFileHandler* log = [] {
        auto* handler = new DataLogFileHandler();
        handler->SetLevelMask(0xFFFFFFFFu);
        return handler;
    }();
    return *log;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::uint8_t control = data[0];
    const std::size_t sizeBytes = std::min<std::size_t>(control & 0x0Fu, size - 1);
    const bool logging = (control & 0x10u) != 0;
    const bool leadingFlag = (control & 0x20u) != 0;
    const std::size_t repeats = std::size_t{1} << (2 * ((control >> 6) & 3u));
    Cuts cuts;
    for (std::size_t i = 0; i < sizeBytes; ++i) {
        const std::uint8_t v = data[1 + i];
        cuts.sizes.push_back(v < 0xF0 ? std::size_t{v} + 1 : std::size_t{v - 0xEFu} * 1024);
    }
    const std::uint8_t* body = data + 1 + sizeBytes;
    const std::size_t bodySize = size - 1 - sizeBytes;
    Bytes stream;
    stream.reserve(bodySize * repeats);
    for (std::size_t r = 0; r < repeats; ++r)
        stream.insert(stream.end(), body, body + bodySize);

    ReferenceDeframer reference;
    reference.Feed(stream);

    CHdlcDeframer deframer;
    if (logging)
        deframer.SetLog(&VerboseLog());
    const std::vector<Bytes> packets = Deframe(deframer, stream, cuts);
    Require(packets == reference.Packets());
    Require(deframer.PartialSize() == reference.PartialSize());
    Require(deframer.EscapePending() == reference.EscapePending());

    // Each payload framed again reads back as itself with its own FCS.
    for (const Bytes& packet : packets) {
        if (packet.size() < 2)
            continue;
        const std::size_t count = packet.size() - 2;
        const Bytes frame = ReferenceFrame(packet.data(), count, leadingFlag);
        const auto built = std::make_unique<std::uint8_t[]>(kFrameLimit);
        const std::size_t n = HdlcEncodeFrame(packet.data(), count, leadingFlag, built.get(), kFrameLimit);
        if (frame.size() > kFrameLimit) {
            Require(n == 0);
            continue;
        }
        Require(n == frame.size() && std::equal(frame.begin(), frame.end(), built.get()));
        Bytes expected(packet.begin(), packet.end() - 2);
        const auto fcs = static_cast<std::uint16_t>(~Fcs(packet.data(), count));
        expected.push_back(static_cast<std::uint8_t>(fcs));
        expected.push_back(static_cast<std::uint8_t>(fcs >> 8));
        // What the sender's FCS vouches for comes back unchanged.
        if (!Asynchronous(packet[0]))
            Require(expected == packet);
        CHdlcDeframer again;
        const std::vector<Bytes> back = Deframe(again, frame, cuts);
        const bool allZero =
            std::all_of(expected.begin(), expected.end(), [](std::uint8_t b) { return b == 0; });
        Require(allZero ? back.empty() : back == std::vector<Bytes>{expected});
        Require(again.PartialSize() == 0 && !again.EscapePending());
    }

    // The stream itself as one payload.
    const std::size_t count = std::min<std::size_t>(stream.size(), kPayloadLimit + 2);
    CheckFramer(stream.data(), count, leadingFlag);
    return 0;
}
