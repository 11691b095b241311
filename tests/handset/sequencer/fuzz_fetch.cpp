// Fuzz target of the fetch of queued commands' answers (GET_COMPRESSED): the
// connection object asks a scripted handset for the ids of its response
// entries and fills them from the answers, plain or deflated.
//
// Checked: the request names exactly the entries' distinct ids, in ascending
// order, with the compression control given; no destination is written past
// its end or outside what the rules allow. When the harness builds the
// answers itself from an item stream it knows, the outcome must be the
// rules' own: answers that do not add up (a total too small for the data,
// more than the ids can hold, no last packet, a stream that does not inflate
// to it) fail the fetch and leave every destination as it was; otherwise each
// destination holds what its item gives it, read one property at a time, and
// the result is true only when every id had a non-empty item and every list
// held all it counted.
//
// Input: byte 0 the control: bit 0 compressed (the control sent is 1 to 4,
// from bits 6-7), bit 1 the answers come from the input as they are (u16
// length, bytes; in turn) instead of being built, bits 2-3 the total
// announced (0 the items' length, 1 one byte less, 2 one byte more, 3 a u32
// from the input), bit 4 no packet carries the last-packet flag, bit 5 a text
// log with every level on. Byte 1: the entry count (bits 0-4). Each entry, 6
// bytes: sequence id, kind (bits 0-1: bytes, list, sized list, list of up to
// 512), u16 offset, u16 size. Then the u32 total when bits 2-3 say so; when
// built, a byte p for the data bytes per packet (32 (p + 1), at most 8,168);
// then the items (built) or the answers (as they are).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

#include <zlib.h>

#include "Diag_FTM.h"
#include "FTM_RF_Test_Types.h"
#include "FTM_Sequencer.h"
#include "kora/win32_time.h"
#include "response_entry_reference.h"
#include "kora_test/fuzz_require.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace reference = response_entry_reference;

using kora_test::Require;

constexpr std::size_t kAnswerRoom = Diag_FTM::kResponseRoom;
constexpr std::size_t kHead = 24;
constexpr std::size_t kListBytes = sizeof(FTM_RF_TEST_PROPERTY_LIST);
constexpr std::uint8_t kMarker = 0xA5;

struct Reader {
    const std::uint8_t* at;
    std::size_t left;
    bool Take(std::size_t n, const std::uint8_t*& out) {
        if (left < n)
            return false;
        out = at;
        at += n;
        left -= n;
        return true;
    }
    std::uint32_t Le(std::size_t n) {
        const std::uint8_t* p = nullptr;
        if (!Take(n, p))
            return 0;
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < n; ++i)
            v |= std::uint32_t{p[i]} << (8 * i);
        return v;
    }
};

void PutLe(Bytes& bytes, std::size_t at, std::uint32_t value, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The handset's side: checks each request and answers from a script.
class ScriptedHandset final : public IXRalPhoneServer {
  public:
    Bytes expectedRequest;
    std::vector<Bytes> answers;
    std::size_t next = 0;
    std::size_t requests = 0;

    bool connect(std::int32_t, std::int32_t) override { return true; }
    void sendSync(std::uint16_t requestSize, const std::uint8_t* request, std::uint16_t& responseSize,
                  std::uint8_t* response, std::uint32_t) override {
        ++requests;
        Require(requestSize == expectedRequest.size());
        // Bytes 8-9 are the library's to leave unset.
        for (std::size_t i = 0; i < expectedRequest.size(); ++i)
            Require(i == 8 || i == 9 || request[i] == expectedRequest[i]);
        if (next >= answers.size())
            throw std::runtime_error("the handset has no more answers");
        const Bytes& answer = answers[next++];
        const std::size_t n = std::min(answer.size(), kAnswerRoom);
        if (n > 0)
            std::memcpy(response, answer.data(), n);
        responseSize = static_cast<std::uint16_t>(n);
    }
    void addEventListener(CXRalEvents_Listener*, std::int32_t) override {}
    void removeEventListener(CXRalEvents_Listener*) override {}
};

// A connection object of library mode 1 on the scripted handset, in batch
// mode with the embedded sequencer; built once, its entries emptied by each
// fetch.
class Connection final : public Diag_FTM {
  public:
    explicit Connection(IXRalPhoneServer* server) {
        m_LibraryMode = XRAL_LIBRARY_MODE_ZONR;
        m_PhoneServer = server;
        m_BatchMode = 1;
        m_SequencerMode = 0;
        ConfigureTimeOut(0, 4000);
    }
    void ClearEntries() { m_ResponseEntries.clear(); }
};

struct Entry {
    XRal_ResponseEntry entry;
    std::unique_ptr<std::uint8_t[]> area;  // exactly as large as it is declared
    std::size_t areaSize = 0;
    Bytes expected;  // what it must hold after the fetch
};

struct Fixture {
    kora::win32::ManualClock clock{1000};
    ScriptedHandset handset;
    Connection connection{&handset};
};

Fixture& TheFixture() {
    static Fixture* fixture = new Fixture;
    return *fixture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in{data, size};
    const std::uint8_t control = static_cast<std::uint8_t>(in.Le(1));
    const bool compressed = (control & 0x01u) != 0;
    const auto compression = static_cast<std::uint8_t>(compressed ? 1 + ((control >> 6) & 3u) : 0);
    const bool verbatim = (control & 0x02u) != 0;
    const unsigned totalMode = (control >> 2) & 3u;
    const bool lastFlag = (control & 0x10u) == 0;
    const bool logging = (control & 0x20u) != 0;

    std::vector<Entry> entries(in.Le(1) & 0x1Fu);
    std::set<std::uint32_t> ids;
    for (Entry& e : entries) {
        const std::uint32_t id = in.Le(1);
        const auto kind = static_cast<XRal_ResponseEntry::Kind>(in.Le(1) & 3u);
        const std::uint32_t offset = in.Le(2);
        const std::uint32_t entrySize = in.Le(2);
        e.areaSize =
            kind == XRal_ResponseEntry::Kind::Bytes ? std::max<std::size_t>(entrySize, 1) : kListBytes;
        e.area = std::make_unique<std::uint8_t[]>(e.areaSize);
        std::memset(e.area.get(), kMarker, e.areaSize);
        e.expected.assign(e.areaSize, kMarker);
        e.entry = {id, offset, entrySize, e.area.get(), kind};
        ids.insert(id);
    }
    const std::uint32_t givenTotal = totalMode == 3 ? in.Le(4) : 0;
    const std::size_t piece = verbatim ? 0 : std::min<std::size_t>(32 * (in.Le(1) + 1), kAnswerRoom - kHead);

    Fixture& f = TheFixture();
    f.clock.ClearSleeps();
    Connection& connection = f.connection;
    connection.GetTextLog().SetLevelMask(logging ? 0xFFFFFFFFu : 0);
    connection.ClearEntries();
    for (const Entry& e : entries) {
        if (e.entry.m_Kind == XRal_ResponseEntry::Kind::Bytes)
            connection.AddResponseEntry(e.entry.m_SequenceId, static_cast<std::uint16_t>(e.entry.m_Offset),
                                        e.entry.m_Destination, e.entry.m_Size);
        else
            connection.AddPropertyListEntry(e.entry.m_SequenceId,
                                            static_cast<std::uint16_t>(e.entry.m_Offset),
                                            e.entry.m_Destination, e.entry.m_Size, e.entry.m_Kind);
    }

    // The request the ids make.
    ScriptedHandset& handset = f.handset;
    const auto count = static_cast<std::uint32_t>(ids.size());
    handset.expectedRequest.assign(16 + 4 * std::size_t{count}, 0);
    Bytes& request = handset.expectedRequest;
    request[0] = 75;
    request[1] = 11;
    PutLe(request, 2, kFtmSequencerSubCommand, 2);
    PutLe(request, 4, FTM_SEQ_CMD_GET_COMPRESSED_MULTIPLE_COMMAND_RESPONSE_DATA, 2);
    PutLe(request, 6, 16 + 4 * count, 2);
    PutLe(request, 10, compression, 2);
    PutLe(request, 12, count, 4);
    std::size_t at = 16;
    for (const std::uint32_t id : ids) {
        PutLe(request, at, id, 4);
        at += 4;
    }

    handset.answers.clear();
    handset.next = 0;
    handset.requests = 0;
    const Bytes rest(in.at, in.at + in.left);
    // The items the fetch must read, when the harness knows them.
    bool known = false;
    bool accepted = false;
    Bytes items;
    if (verbatim) {
        Reader answers{rest.data(), rest.size()};
        while (answers.left >= 2) {
            const std::size_t n = std::min<std::size_t>(answers.Le(2), answers.left);
            const std::uint8_t* bytes = nullptr;
            answers.Take(n, bytes);
            handset.answers.emplace_back(bytes, bytes + n);
        }
    } else {
        known = true;
        const Bytes& raw = rest;
        std::uint32_t total = static_cast<std::uint32_t>(raw.size());
        if (totalMode == 1)
            total -= 1;  // 0xFFFFFFFF for no items: more than any ids hold
        else if (totalMode == 2)
            total += 1;
        else if (totalMode == 3)
            total = givenTotal;
        Bytes stream = raw;
        if (compressed) {
            uLongf deflated = compressBound(static_cast<uLong>(raw.size()));
            stream.resize(deflated);
            Require(compress(stream.data(), &deflated, raw.data(), static_cast<uLong>(raw.size())) == Z_OK);
            stream.resize(deflated);
        }
        for (std::size_t from = 0, index = 0; from < stream.size() || index == 0; ++index) {
            const std::size_t n = std::min(piece, stream.size() - from);
            Bytes answer(kHead + n, 0);
            std::copy(request.begin(), request.begin() + 10, answer.begin());
            PutLe(answer, 12, static_cast<std::uint32_t>(index), 2);
            PutLe(answer, 14, total, 4);
            PutLe(answer, 18, static_cast<std::uint32_t>(n), 4);
            from += n;
            PutLe(answer, 22, lastFlag && from == stream.size() ? 1 : 0, 2);
            std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(from - n), n, answer.begin() + kHead);
            handset.answers.push_back(std::move(answer));
        }
        // Every item is an id, a length and at most one response area; the
        // data must fit the total (inflated, when deflated), and the last
        // packet must come.
        const std::uint64_t most = std::uint64_t{count} * (8 + kAnswerRoom);
        const bool fits = compressed && total == 0 ? stream.size() <= compressBound(0) : raw.size() <= total;
        accepted = total <= most && fits && lastFlag;
        if (accepted && !(compressed && total == 0))
            items = raw;
    }

    const bool result = connection.FTM_SEQ_GET_COMPRESSED_MULTIPLE_COMMAND_RESPONSE_DATA(compression);
    // Entries are emptied once applied (a fetch that got no answers keeps
    // them for another try).
    Require(!result || connection.GetResponseEntries().empty());

    if (known) {
        bool expectedResult = false;
        if (accepted) {
            // The items, each inside the data; the first of an id counts.
            std::map<std::uint32_t, std::pair<std::size_t, std::size_t>> found;
            for (std::size_t i = 0; items.size() - i >= 8;) {
                const std::uint32_t id = reference::Le32(items.data() + i);
                const std::uint32_t length = reference::Le32(items.data() + i + 4);
                if (length > items.size() - i - 8)
                    break;
                found.emplace(id, std::make_pair(i + 8, std::size_t{length}));
                i += 8 + length;
            }
            bool whole = true;
            for (const std::uint32_t id : ids) {
                const auto item = found.find(id);
                if (item == found.end() || item->second.second == 0) {
                    whole = false;
                    continue;
                }
                const std::uint8_t* answer = items.data() + item->second.first;
                const std::size_t length = item->second.second;
                for (Entry& e : entries) {
                    if (e.entry.m_SequenceId != id)
                        continue;
                    const bool complete = reference::Apply(e.entry, answer, length, e.expected.data());
                    // A list short of what it counts makes the fetch not whole;
                    // a field the answer does not have is only noted.
                    if (!complete && e.entry.m_Kind != XRal_ResponseEntry::Kind::Bytes &&
                        std::uint64_t{e.entry.m_Offset} + 4 <= length)
                        whole = false;
                }
            }
            expectedResult = !entries.empty() && whole;
        }
        Require(result == expectedResult);
    }
    for (const Entry& e : entries) {
        if (known)
            Require(std::equal(e.expected.begin(), e.expected.end(), e.area.get()));
        if (e.entry.m_Kind == XRal_ResponseEntry::Kind::Bytes ||
            std::all_of(e.area.get(), e.area.get() + 4, [](std::uint8_t b) { return b == kMarker; }))
            continue;
        // A list that was written counts no more than it holds: at most 512
        // properties, no more than its size takes, nothing behind them.
        const std::uint32_t listed = reference::Le32(e.area.get());
        Require(listed <= 512 && 12 * std::uint64_t{listed} <= e.entry.m_Size);
        Require(std::all_of(e.area.get() + 4 + 12 * std::size_t{listed}, e.area.get() + e.areaSize,
                            [](std::uint8_t b) { return b == kMarker; }));
    }
    return 0;
}
