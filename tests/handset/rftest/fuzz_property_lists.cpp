// Fuzz target of the RF-test property lists: how an answer fills a caller's
// response list and status words, and the response-size estimates of a
// request list.
//
// Three readings of one answer:
//  * one response entry of any kind, offset and size applied to the answer
//    alone (held in an area exactly its size);
//  * the entries an RF-test command registers (error code, second status or
//    info word, its list), filled from a sequencer report the packet
//    listener keeps, as a queued command's answer arrives;
// each destination must hold what the rules give it, read one property at a
// time (response_entry_reference.h), the result must say whether every list
// held all it counted, and nothing may be written past a destination's end.
// The estimates read only the properties the request list counts (at most
// 512) and stay within what 512 properties can ask for.
//
// Input: byte 0 the control: bits 0-1 the kind of the single entry, bits 2-4
// the command whose entries are registered (radio configure, Rx measure, Tx
// control, Tx measure, wait trigger, capability query, unified Tx
// information, recommended allocation), bit 5 batch mode (the lists take all
// 512 properties), bit 6 a text log with every level on. Then u32 offset and
// u32 size of the single entry, u32 selector B, u32 the report's answer
// length, a byte n and n 12-byte request properties (the request list counts
// the u32 that follows them), then the answer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "DiagFtmCellular.h"
#include "Diag_FTM.h"
#include "FTM_RF_Test_Types.h"
#include "sequencer/response_entry_reference.h"
#include "kora_test/fuzz_require.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace reference = response_entry_reference;

using kora_test::Require;

constexpr std::size_t kListBytes = sizeof(FTM_RF_TEST_PROPERTY_LIST);
constexpr std::uint32_t kAllProperties = 512 * 12;
constexpr std::size_t kReportSize = 4096;
constexpr std::size_t kReportHead = 48;
constexpr std::uint8_t kMarker = 0xA5;

struct Reader {
    const std::uint8_t* at;
    std::size_t left;
    std::uint32_t Le(std::size_t n) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < n && left > 0; ++i, --left)
            v |= std::uint32_t{*at++} << (8 * i);
        return v;
    }
};

// A connection object without a transport: only its entries and its packet
// listener's kept reports are used.
class Connection final : public Diag_FTM {
  public:
    void ClearEntries() { m_ResponseEntries.clear(); }
};

Connection& TheConnection() {
    static Connection* connection = new Connection;
    return *connection;
}

// One destination, exactly as large as the caller's, and its expected image.
struct Destination {
    explicit Destination(std::size_t bytes)
        : area(std::make_unique<std::uint8_t[]>(bytes)), size(bytes), expected(bytes, kMarker) {
        std::memset(area.get(), kMarker, bytes);
    }
    bool Holds() const { return std::equal(expected.begin(), expected.end(), area.get()); }
    std::unique_ptr<std::uint8_t[]> area;
    std::size_t size;
    Bytes expected;
};

// The entries a command registers: {offset, size or list bytes, kind}.
struct Registered {
    std::uint32_t offset;
    std::uint32_t size;
    XRal_ResponseEntry::Kind kind;
};

std::vector<Registered> EntriesOf(unsigned command, bool batch, std::uint32_t selectorB,
                                  const FTM_RF_TEST_PROPERTY_LIST& request) {
    using Kind = XRal_ResponseEntry::Kind;
    switch (command) {
        case 0:  // radio configure: bounded by its estimate outside batch mode
            return {{18, 4, Kind::Bytes},
                    {26, 4, Kind::Bytes},
                    {30, batch ? kAllProperties : FtmRfTestRadioConfigureEstimate(selectorB, request),
                     Kind::PropertyList}};
        case 6:  // unified Tx information
            return {
                {26, 4, Kind::Bytes}, {34, 4, Kind::Bytes}, {38, kAllProperties, Kind::PropertyListUpTo512}};
        case 7:  // recommended allocation, read at once
            return {{30, kAllProperties, Kind::PropertyList}};
        default:  // Rx measure, Tx control, Tx measure, wait trigger, capability query
            return {{18, 4, Kind::Bytes},
                    {26, 4, Kind::Bytes},
                    {30, kAllProperties, batch ? Kind::PropertyList : Kind::PropertyListSized}};
    }
}

void CheckEstimates(FTM_RF_TEST_PROPERTY_LIST& request, std::uint32_t selectorB) {
    const std::uint32_t counted = std::min(request.count, FTM_RF_TEST_MAX_PROPERTIES);
    const auto estimates = [&] {
        return std::vector<std::uint32_t>{
            FtmRfTestRadioConfigureEstimate(selectorB, request), FtmRfTestRxMeasureEstimate(request),
            FtmRfTestTxMeasureEstimate(request), FtmRfTestType16Estimate(request)};
    };
    const std::vector<std::uint32_t> first = estimates();
    // The largest asks of 512 properties: 96 each (radio), 2,048 each and a
    // closing group (Rx), 816 each and the fixed 36 (Tx), 12 each.
    Require(first[0] <= 512 * 96 + 60 && first[1] <= 512 * 2048 + 12 && first[2] <= 36 + 512 * 816 &&
            first[3] <= 512 * 12);
    // What the list does not count is not read.
    auto* tail = reinterpret_cast<std::uint8_t*>(request.properties) + counted * sizeof(FTM_RF_TEST_PROPERTY);
    const std::size_t tailBytes = (FTM_RF_TEST_MAX_PROPERTIES - counted) * sizeof(FTM_RF_TEST_PROPERTY);
    std::memset(tail, 0x10, tailBytes);  // type 16 in every property
    Require(estimates() == first);
    std::memset(tail, 0, tailBytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in{data, size};
    const std::uint32_t control = in.Le(1);
    const auto singleKind = static_cast<XRal_ResponseEntry::Kind>(control & 3u);
    const unsigned command = (control >> 2) & 7u;
    const bool batch = (control & 0x20u) != 0;
    const bool logging = (control & 0x40u) != 0;
    const std::uint32_t singleOffset = in.Le(4);
    const std::uint32_t singleSize = in.Le(4);
    const std::uint32_t selectorB = in.Le(4);
    const std::uint32_t reportLength = in.Le(4);
    const auto request = std::make_unique<FTM_RF_TEST_PROPERTY_LIST>();
    const std::size_t given = std::min<std::size_t>(in.Le(1), in.left / sizeof(FTM_RF_TEST_PROPERTY));
    std::memcpy(request->properties, in.at, given * sizeof(FTM_RF_TEST_PROPERTY));
    in.at += given * sizeof(FTM_RF_TEST_PROPERTY);
    in.left -= given * sizeof(FTM_RF_TEST_PROPERTY);
    request->count = in.Le(4);
    const Bytes answer(in.at, in.at + in.left);

    CheckEstimates(*request, selectorB);

    // One entry on the answer alone, in an area of exactly its size.
    {
        const auto held = std::make_unique<std::uint8_t[]>(std::max<std::size_t>(answer.size(), 1));
        std::copy(answer.begin(), answer.end(), held.get());
        const bool bytes = singleKind == XRal_ResponseEntry::Kind::Bytes;
        // A byte field's destination is as large as the field (kept small).
        const std::uint32_t fieldSize = bytes ? singleSize & 0xFFFFu : singleSize;
        Destination destination(bytes ? std::max<std::size_t>(fieldSize, 1) : kListBytes);
        const XRal_ResponseEntry entry{0, singleOffset, fieldSize, destination.area.get(), singleKind};
        const bool applied = XRal_ApplyResponseEntry(entry, held.get(), answer.size());
        Require(applied == reference::Apply(entry, held.get(), answer.size(), destination.expected.data()));
        Require(destination.Holds());
    }

    // The entries of a command, filled from a kept report of its answer.
    Connection& connection = TheConnection();
    connection.GetTextLog().SetLevelMask(logging ? 0xFFFFFFFFu : 0);
    connection.ClearEntries();
    CXRalEventListener& listener = connection.GetPacketListener();
    listener.ClearSequenceResponses();
    constexpr std::uint32_t kId = 7;
    const auto report = std::make_unique<XRalPacketSlot>();
    std::uint8_t* r = report->m_Data;
    r[0] = 0x10;
    reference::PutLe32(r + 24, kId);
    reference::PutLe32(r + 44, reportLength);
    const std::size_t carried = std::min(answer.size(), kReportSize - kReportHead);
    std::copy_n(answer.begin(), carried, r + kReportHead);
    report->m_Length = static_cast<std::uint16_t>(kReportHead + carried);
    listener.HandleSequencerLog(*report, false);

    // The answer as the report gives it: its length, at most what a report holds.
    const std::uint8_t* kept = r + kReportHead;
    const std::size_t keptLength = std::min<std::size_t>(reportLength, kReportSize - kReportHead);
    std::vector<Destination> destinations;
    bool whole = true;
    const std::vector<Registered> registered = EntriesOf(command, batch, selectorB, *request);
    destinations.reserve(registered.size());
    for (const Registered& e : registered) {
        const bool bytes = e.kind == XRal_ResponseEntry::Kind::Bytes;
        Destination& d = destinations.emplace_back(bytes ? e.size : kListBytes);
        if (bytes)
            connection.AddResponseEntry(kId, static_cast<std::uint16_t>(e.offset), d.area.get(), e.size);
        else
            connection.AddPropertyListEntry(kId, static_cast<std::uint16_t>(e.offset), d.area.get(), e.size,
                                            e.kind);
        const XRal_ResponseEntry entry{kId, e.offset, e.size, d.area.get(), e.kind};
        whole = reference::Apply(entry, kept, keptLength, d.expected.data()) && whole;
    }
    Require(connection.UpdateSequenceResponseEntries() == whole);
    for (const Destination& d : destinations)
        Require(d.Holds());
    connection.ClearEntries();
    return 0;
}
