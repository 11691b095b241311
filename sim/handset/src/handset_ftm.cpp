/*
 * Answers RF-test commands, runs a queue of recorded commands and hands out calibration-path data,
 * with fixed, derived or scripted values. The constructor registers Respond with the model, and
 * Respond chooses the sequencer, the calibration paths or RfTestAnswer by the first bytes of a
 * request. Execute runs the queued records through the same RfTestAnswer and keeps their answers,
 * which Fetch can read afterwards. It works out the whole timeline at once and leaves the waiting
 * to packet delays. Setters and fault switches shape later answers, and one recursive lock guards
 * the state they share.
 */
#include "kora_sim/handset_ftm.h"

#include <algorithm>
#include <cstring>

#include <zlib.h>

namespace kora::sim {
namespace {

constexpr std::uint16_t kFtmLogCode = 0x117C;
constexpr std::uint16_t kSequencerLog = 17;
// Stands in for the id of a record that was queued without one, and fills the id field of the
// status answer.
constexpr std::uint32_t kNoId = 0xFFFFFFFF;
constexpr std::uint16_t kCalPathDelayedId = 0x2A17;
// Bounds the buffer allocated for a compressed queue, whose size is taken from the request.
constexpr std::size_t kMaxInflatedQueue = 1 << 20;

// On the wire a property takes 12 bytes: the type in 4, then the value in 8, both little-endian.
struct Property {
    std::uint32_t type;
    std::uint64_t value;
};

// Overwrites bytes in place, unlike PutLe16, and does not check the range: the answer must already
// reach at + 2.
void Set16(Bytes& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Set32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Put64(Bytes& b, std::uint64_t v) {
    PutLe32(b, static_cast<std::uint32_t>(v));
    PutLe32(b, static_cast<std::uint32_t>(v >> 32));
}
// Low half first, matching Put64; a short buffer throws through GetLe32.
std::uint64_t Get64(const Bytes& b, std::size_t at) {
    return GetLe32(b, at) | (std::uint64_t{GetLe32(b, at + 4)} << 32);
}
bool StartsWith(const Bytes& b, std::initializer_list<std::uint8_t> prefix) {
    return b.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), b.begin());
}

// The properties of a request list at `countAt`; false when they run past it.
bool ReadProperties(const Bytes& request, std::size_t countAt, std::vector<Property>& properties) {
    if (request.size() < countAt + 4)
        return false;
    // The list is a 4-byte count followed by the properties. With a count of 2 at offset 26, the
    // request must hold at least 26 + 4 + 24 = 54 bytes. The whole length is checked before the
    // first property is read, so on false the output is untouched.
    const std::uint32_t count = GetLe32(request, countAt);
    if (request.size() < countAt + 4 + std::size_t{count} * 12)
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = countAt + 4 + 12 * std::size_t{i};
        properties.push_back({GetLe32(request, at), Get64(request, at + 4)});
    }
    return true;
}

bool Has(const std::vector<Property>& list, std::uint32_t type) {
    return std::any_of(list.begin(), list.end(), [type](const Property& p) { return p.type == type; });
}

// The value of the last property of `type` inside the block that starts at
// `begin` (up to the next property of `opener`).
std::optional<std::uint64_t> InBlock(const std::vector<Property>& list, std::size_t begin,
                                     std::uint32_t opener, std::uint32_t type) {
    // Starts after the opener itself and runs on to the end of the list if no other opener
    // follows. A repeated type overwrites the earlier value.
    std::optional<std::uint64_t> found;
    for (std::size_t i = begin + 1; i < list.size() && list[i].type != opener; ++i) {
        if (list[i].type == type)
            found = list[i].value;
    }
    return found;
}

// Builds the results for one command from the properties of its request. Where a request has
// several blocks, each opener starts one, and the results follow in the same order, so a reader
// can match them up. An unlisted command gives an empty list.
std::vector<Property> RfTestProperties(std::uint16_t command, const std::vector<Property>& request) {
    std::vector<Property> out;
    switch (command) {
        case 1:
            // Echoes the request, except that type 19 always comes back as 1500, then adds types
            // 50 to 54 with value 0.
            for (const Property& p : request)
                out.push_back({p.type, p.type == 19 ? 1500u : p.value});
            for (std::uint32_t t = 50; t < 55; ++t)
                out.push_back({t, 0});
            break;
        case 2: {
            std::int64_t block = 0;
            for (std::size_t i = 0; i < request.size(); ++i) {
                // Type 2 opens a block; other properties are looked up from their opener through
                // InBlock.
                if (request[i].type != 2)
                    continue;
                // A block without a type 3 counts as expecting -600. The answered level is 5
                // lower, so -605 in that case.
                const auto expected = static_cast<std::int64_t>(
                    InBlock(request, i, 2, 3)
                        .value_or(static_cast<std::uint64_t>(static_cast<std::int64_t>(-600))));
                const auto level = static_cast<std::int16_t>(expected - 5);
                out.push_back({2, request[i].value});
                // Going through uint16_t keeps the level to its low 16 bits: -605 is sent as
                // 0xFDA3 with the upper 48 bits zero. The negative value of type 10 below is
                // sign-extended to 64 bits instead.
                out.push_back({4, static_cast<std::uint16_t>(level)});
                out.push_back({5, 0});
                // The sensitivity results a block asks for (its 10, 11, 12),
                // a little apart per block: the estimated sensitivity in
                // hundredths of dBm, the carrier-to-noise ratio in hundredths
                // of dB, the peak frequency in Hz x 1,000.
                if (InBlock(request, i, 2, 10))
                    out.push_back({10, static_cast<std::uint64_t>(static_cast<std::int64_t>(-9850) - 10 * block)});
                if (InBlock(request, i, 2, 11))
                    out.push_back({11, static_cast<std::uint64_t>(2150 + 10 * block)});
                if (InBlock(request, i, 2, 12))
                    out.push_back({12, static_cast<std::uint64_t>(1250 + block)});
                // Counts openers, not list positions, so the second block gives -9860, 2160 and
                // 1251 where the first gives -9850, 2150 and 1250.
                ++block;
            }
            if (Has(request, 24))
                out.push_back({24, 1200});
            break;
        }
        case 3:
            if (Has(request, 16))
                out.push_back({16, 800});
            break;
        case 4: {
            std::uint64_t block = 0;
            // Here type 1 opens a block, and its position alone sets the values: the first gives
            // 1, 10, 20, 0, 0 and the second 2, 11, 21, 1, 1.
            for (const Property& p : request) {
                if (p.type != 1)
                    continue;
                out.push_back({12, 1 + block});
                out.push_back({13, 10 + block});
                out.push_back({14, 20 + block});
                out.push_back({15, block});
                out.push_back({16, block});
                ++block;
            }
            if (Has(request, 17))
                out.push_back({17, 900});
            break;
        }
        case 7:
            for (std::size_t i = 0; i < request.size(); ++i) {
                if (request[i].type != 2)
                    continue;
                out.push_back({2, request[i].value});
                // Asks only whether the type is present in this block; a request value of 0 still
                // counts as asked.
                auto asked = [&](std::uint32_t type) { return InBlock(request, i, 2, type).has_value(); };
                const auto negative = [](std::int64_t v) { return static_cast<std::uint64_t>(v); };
                if (asked(4))
                    out.push_back({11, 2300});
                if (asked(5))
                    out.push_back({12, 150});
                if (asked(6))
                    for (std::uint32_t t = 13; t <= 18; ++t)  // the six ACLR channels
                        out.push_back({t, 4500});
                if (asked(7))
                    out.push_back({19, 120});
                // One requested type can bring several results: 178 gives types 20 to 24, each
                // -3000 sign-extended to 64 bits.
                if (asked(178))
                    for (std::uint32_t t = 20; t <= 24; ++t)
                        out.push_back({t, negative(-3000)});
                if (asked(183))
                    out.push_back({184, 99000000});
                if (asked(10))
                    out.push_back({25, 50});
            }
            if (Has(request, 128))
                out.push_back({129, 2000});
            break;
        case 10:
            out = request;
            break;
        case 12:
            // A fixed list that ignores the request; type 4 is a bit mask with bits 26, 28 and 35
            // set.
            out = {{1, 1}, {2, 0xFFFF}, {3, 7}, {4, (1ull << 26) | (1ull << 28) | (1ull << 35)},
                   {5, 0}, {6, 0}};
            break;
        default:
            break;
    }
    return out;
}

void AppendProperties(Bytes& answer, const std::vector<Property>& properties) {
    for (const Property& p : properties) {
        PutLe32(answer, p.type);
        Put64(answer, p.value);
    }
}

// The common start of sequencer answers: the first 10 bytes of the request, then a 16-bit status.
// Callers append further fields from offset 12.
Bytes SequencerAnswer(const Bytes& request, std::uint16_t status) {
    Bytes answer(request.begin(),
                 request.begin() + static_cast<long>(std::min<std::size_t>(request.size(), 10)));
    // Pads a request shorter than 10 bytes with zeros, so the status stays at offset 10.
    answer.resize(10, 0);
    PutLe16(answer, status);
    return answer;
}

OutPacket Packet(Bytes payload, std::uint32_t delayMs = 0) {
    OutPacket packet;
    packet.payload = std::move(payload);
    packet.delayMs = delayMs;
    return packet;
}

Bytes Deflate(const Bytes& data) {
    // compressBound gives the largest possible result; compress then sets size to the bytes used,
    // and the buffer is cut to that.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Bytes out(size);
    if (compress(out.data(), &size, data.data(), static_cast<uLong>(data.size())) != Z_OK)
        return {};
    out.resize(size);
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Calibration-path profiles

Bytes CalPathElement(std::uint32_t type, std::uint64_t declaredSize, const Bytes& data) {
    Bytes element;
    PutLe32(element, type);
    Put64(element, declaredSize);
    element.insert(element.end(), data.begin(), data.end());
    return element;
}

Bytes CalPathElement(std::uint32_t type, const Bytes& data) {
    return CalPathElement(type, data.size(), data);
}

// Writes the profile as a flat run of elements, each with a 12-byte header of type and size.
// Nothing nests: a path belongs to the band element before it, and its details to the path element
// before them. The order of the add calls therefore carries the structure.
Bytes CalPathProfile::Elements() const {
    Bytes out;
    auto add = [&out](std::uint32_t type, const Bytes& data) {
        const Bytes element = CalPathElement(type, data);
        out.insert(out.end(), element.begin(), element.end());
    };
    // The data buffer is reused from element to element, so it has to be cleared or assigned anew
    // before it is filled.
    for (const Band& band : bands) {
        Bytes data;
        PutLe16(data, band.band);
        add(2, data);
        add(3, {band.property});
        data.clear();
        PutLe32(data, band.values[0]);
        PutLe32(data, band.values[1]);
        add(16, data);
        for (const Path& path : band.paths) {
            data.clear();
            PutLe16(data, path.id);
            add(4, data);
            data.clear();
            for (std::uint16_t word : path.rfm)
                PutLe16(data, word);
            add(5, data);
            // Both lists share one layout, a count byte and then 16-bit ids; the address
            // comparison below picks type 9 for the Rx list and 10 for the Tx list.
            for (const auto* list : {&path.associatedRx, &path.associatedTx}) {
                data = {static_cast<std::uint8_t>(list->size())};
                for (std::uint16_t id : *list)
                    PutLe16(data, id);
                add(list == &path.associatedRx ? 9 : 10, data);
            }
            add(7, {path.twoBytes[0], path.twoBytes[1]});
            add(8, {path.furtherByte});
            data = {path.pathByte};
            PutLe32(data, path.pathValue);
            add(6, data);
            for (std::size_t i = 0; i < path.ndr.size(); ++i) {
                const Ndr& ndr = path.ndr[i];
                data.clear();
                // Only the first entry of a path carries the lead byte, so the later ones start
                // one byte earlier with value16.
                if (i == 0)
                    data.push_back(path.ndrLead);
                PutLe16(data, ndr.value16);
                data.push_back(ndr.value8);
                PutLe32(data, ndr.valueA);
                PutLe32(data, ndr.valueB);
                data.push_back(static_cast<std::uint8_t>(ndr.bytes.size()));
                data.insert(data.end(), ndr.bytes.begin(), ndr.bytes.end());
                add(17, data);
            }
        }
        for (const Idc& idc : band.idc) {
            add(14, {idc.type});
            data.clear();
            // The record count takes 16 bits, while the value count inside each record takes a
            // single byte.
            PutLe16(data, static_cast<std::uint16_t>(idc.records.size()));
            for (const IdcRecord& record : idc.records) {
                PutLe16(data, record.valueA);
                PutLe16(data, record.valueB);
                PutLe32(data, record.valueC);
                data.push_back(static_cast<std::uint8_t>(record.values.size()));
                for (std::uint32_t value : record.values)
                    PutLe32(data, value);
            }
            add(15, data);
        }
    }
    return out;
}

// Fills a profile of any size with values computed from the band and path indexes, so equal
// arguments give equal profiles. Band 0 gets number 1 and the values 600000 and 700000; band 1
// gets number 2 and 601000 and 701000. Path ids start again from 0 in each band.
CalPathProfile CalPathProfile::Large(std::size_t bandCount, std::size_t pathCount) {
    CalPathProfile profile;
    for (std::size_t b = 0; b < bandCount; ++b) {
        Band band;
        band.band = static_cast<std::uint16_t>(1 + b);
        band.property = static_cast<std::uint8_t>(b % 3);
        band.values = {static_cast<std::uint32_t>(600000 + 1000 * b),
                       static_cast<std::uint32_t>(700000 + 1000 * b)};
        for (std::size_t p = 0; p < pathCount; ++p) {
            Path path;
            path.id = static_cast<std::uint16_t>(p);
            path.rfm = {static_cast<std::uint16_t>(p % 8), static_cast<std::uint16_t>(p),
                        static_cast<std::uint16_t>(p % 4), 0, static_cast<std::uint16_t>(b)};
            path.associatedRx = {static_cast<std::uint16_t>(p + 1), static_cast<std::uint16_t>(p + 2)};
            path.associatedTx = {static_cast<std::uint16_t>(p + 3)};
            path.twoBytes = {1, static_cast<std::uint8_t>(p % 4)};
            path.furtherByte = 7;
            path.pathByte = 9;
            path.pathValue = static_cast<std::uint32_t>(0x1000 + p);
            path.ndrLead = 2;
            // The entries differ in the length of their byte lists, 2 and 3, so a reader has to
            // follow the count instead of assuming a fixed size.
            path.ndr = {{3, 1, 100, 200, {1, 2}}, {4, 2, 110, 210, {3, 4, 5}}};
            band.paths.push_back(path);
        }
        Idc idc;
        idc.type = 1;
        idc.records = {{1, 2, 3, {10, 20, 30}}, {4, 5, 6, {40}}};
        band.idc.push_back(idc);
        profile.bands.push_back(std::move(band));
    }
    return profile;
}

CalPathProfile CalPathProfile::Typical() {
    // Renumbering both bands below relies on Large being asked for exactly two.
    CalPathProfile profile = Large(2, 2);
    profile.bands[0].band = 77;
    profile.bands[1].band = 78;
    return profile;
}

// ---------------------------------------------------------------------------
// FtmHandset

FtmHandset::FtmHandset(HandsetModel& model) : m_Model(model) {
    // The responder captures this, so the object must stay alive and at the same address for as
    // long as the model may call it.
    m_Model.AddResponder("ftm", [this](const Bytes& request, HandsetModel&) { return Respond(request); });
}

void FtmHandset::SetCommandDurationUs(std::uint32_t durationUs) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_DurationUs = durationUs;
}
void FtmHandset::SetFetchPieceSize(std::size_t bytes) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    // At least 1: with a piece size of 0 the loop in Fetch would never advance.
    m_FetchPieceSize = std::max<std::size_t>(bytes, 1);
}
void FtmHandset::SetRfTestErrorCode(std::uint32_t code) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_RfTestError = code;
}
void FtmHandset::SetUnifiedTxInfoWord(std::uint32_t word) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_UnifiedTxInfoWord = word;
}
void FtmHandset::SetMaxTransferSize(std::uint16_t bytes) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_MaxTransferSize = bytes;
}
void FtmHandset::SetRfnvErrorCodes(std::vector<std::uint16_t> codes) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    // Used up front first, one code for each write command that RfTestAnswer accepts; once the
    // list is empty the code is 2 again.
    m_RfnvCodes = std::move(codes);
}
void FtmHandset::SetCalPathProfile(CalPathProfile profile) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_Profile = std::move(profile);
    // Raw elements take precedence in CalPathPayload, so they must go for the new profile to show.
    m_RawElements.reset();
}
void FtmHandset::SetCalPathElements(Bytes elements) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    // Replaces only the elements; the header word and version still come from the profile.
    m_RawElements = std::move(elements);
}
void FtmHandset::SetCalPathCompressed(bool compressed) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_CalPathCompressed = compressed;
}
void FtmHandset::SetCalPathPieceSize(std::size_t bytes) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    // At least 1, since CalPath steps through the payload by this amount and would loop forever on
    // 0.
    m_CalPathPieceSize = std::max<std::size_t>(bytes, 1);
}
void FtmHandset::FaultStopAfterReports(std::optional<std::size_t> reports) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    // Execute runs at most this many records of the queue, 0 meaning none; nullopt lifts the
    // limit.
    m_StopAfter = reports;
}
void FtmHandset::FaultOverrun(std::optional<std::size_t> recordIndex, std::uint32_t lateUs) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    // The index is the record's position in the queue from 0, not its id; nullopt turns the
    // overrun off.
    m_OverrunIndex = recordIndex;
    m_OverrunLateUs = lateUs;
}
void FtmHandset::SetRfTestProperties(
    std::uint16_t command, std::optional<std::vector<std::pair<std::uint32_t, std::uint64_t>>> properties) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    // Scripted properties replace the computed ones of that command, even with an empty list;
    // nullopt brings the computed ones back.
    if (properties)
        m_ScriptedProperties[command] = std::move(*properties);
    else
        m_ScriptedProperties.erase(command);
}

void FtmHandset::FaultExtraProperties(std::uint32_t count) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_ExtraProperties = count;
}
void FtmHandset::FaultCalPath(CalPathFault fault) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_CalPathFault = fault;
}

std::size_t FtmHandset::QueuedRecords() const {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    return m_Queue.size();
}
std::size_t FtmHandset::Executions() const {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    return m_Executions;
}
std::vector<FtmHandset::ExecutedRecord> FtmHandset::LastExecution() const {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    return m_Executed;
}
std::optional<Bytes> FtmHandset::RfnvItem(std::uint16_t itemId) const {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    const auto found = m_Rfnv.find(itemId);
    // An item that was written with no data is found and returned empty; nullopt means that no
    // write has named it.
    if (found == m_Rfnv.end())
        return std::nullopt;
    return found->second;
}

// Holds the lock for the whole answer. RfTestAnswer and CalPathPayload take it again on the same
// thread, which is why the mutex has to be recursive. A nullopt result means the request is not
// one handled here.
std::optional<std::vector<OutPacket>> FtmHandset::Respond(const Bytes& request) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (StartsWith(request, {0x4B, 0x0B, 0x25, 0x00}) && request.size() > 4)
        return Sequencer(request);
    if (StartsWith(request, {0x80, 0x0B, 0x7A, 0x00, 0x07, 0x00}))
        return CalPath(request);
    if (auto answer = RfTestAnswer(request))
        return std::vector<OutPacket>{Packet(std::move(*answer))};
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// RF-test commands

std::optional<Bytes> FtmHandset::RfTestAnswer(const Bytes& request) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (request.size() < 6)
        return std::nullopt;
    const std::uint16_t command = GetLe16(request, 4);
    if (StartsWith(request, {0x4B, 0x0B, 0x69, 0x00})) {
        static const std::vector<std::uint16_t> known = {1, 2, 3, 4, 7, 10, 12};
        if (std::find(known.begin(), known.end(), command) == known.end())
            return std::nullopt;
        // These four commands have their property count at offset 26, the others at 18.
        const bool selectors = command == 1 || command == 2 || command == 3 || command == 12;
        std::vector<Property> properties;
        if (!ReadProperties(request, selectors ? 26 : 18, properties))
            return HandsetModel::Negative(0x15, request);
        std::vector<Property> out = RfTestProperties(command, properties);
        // Scripting changes only the property list; the request still has to parse, and the error
        // code and header are built as usual.
        if (const auto scripted = m_ScriptedProperties.find(command); scripted != m_ScriptedProperties.end()) {
            out.clear();
            for (const auto& [type, value] : scripted->second)
                out.push_back({type, value});
        }
        // Adds types 1000, 1001 and so on with values 0, 1 and so on, after computed and scripted
        // properties alike.
        for (std::uint32_t i = 0; i < m_ExtraProperties; ++i)
            out.push_back({1000 + i, i});
        std::uint32_t error = m_RfTestError;
        const auto notABandId = [](const Property& p) { return p.type == 5 && (p.value < 1500 || p.value > 1598); };
        // Command 1 fails with code 1 if a type 5 value lies outside 1500 to 1598. A code set by
        // SetRfTestErrorCode wins, and the properties are sent along in either case.
        if (error == 0 && command == 1 && std::any_of(properties.begin(), properties.end(), notABandId))
            error = 1;
        // A 34-byte header: the first 10 bytes of the request, then zeros, with the error at 18
        // and the property count at 30. The successful parse above guarantees that the request has
        // those 10 bytes.
        Bytes answer(request.begin(), request.begin() + 10);
        answer.resize(34, 0);
        Set32(answer, 18, error);
        Set32(answer, 30, static_cast<std::uint32_t>(out.size()));
        AppendProperties(answer, out);
        // Has to follow the properties, since it replaces the copied bytes 8 and 9 with the final
        // length: two properties give 34 + 24 = 58.
        Set16(answer, 8, static_cast<std::uint16_t>(answer.size()));
        return answer;
    }
    if (StartsWith(request, {0x4B, 0x0B, 0x14, 0x00}) && (command == 938 || command == 1019)) {
        if (request.size() < 11)
            return HandsetModel::Negative(0x15, request);
        Bytes answer(request.begin(), request.begin() + 10);
        if (command == 938) {
            PutLe16(answer, 0);
        } else {
            // Splits byte 10 into its halves, low one first: 0x21 is answered as 1, 2.
            answer.push_back(request[10] & 0x0F);
            answer.push_back(static_cast<std::uint8_t>(request[10] >> 4));
        }
        return answer;
    }
    if (StartsWith(request, {0x4B, 0x0B, 0x24, 0x00}) && (command == 633 || command == 632)) {
        if (request.size() < 10)
            return HandsetModel::Negative(0x15, request);
        Bytes answer(request.begin(), request.begin() + 10);
        if (command == 633) {
            PutLe16(answer, 0);
            PutLe16(answer, m_MaxTransferSize);
            return answer;
        }
        // Layout of a write: item id at 10, data length at 12, a piece marker at 14 and the data
        // from 15. Checking for 15 bytes first lets the length be read without throwing.
        if (request.size() < 15 || request.size() < 15u + GetLe16(request, 12))
            return HandsetModel::Negative(0x15, request);
        const std::uint16_t item = GetLe16(request, 10);
        const auto data = request.begin() + 15;
        // Creates the item if it is new, so even an empty write leaves an entry for RfnvItem.
        Bytes& stored = m_Rfnv[item];
        // A marker of 0 starts the item afresh and any other value appends, so a long item can
        // arrive in several writes.
        if (request[14] == 0)
            stored.clear();
        stored.insert(stored.end(), data, data + GetLe16(request, 12));
        // The data is already stored at this point, so a scripted code changes the answer but not
        // what RfnvItem returns.
        std::uint16_t code = 2;
        if (!m_RfnvCodes.empty()) {
            code = m_RfnvCodes.front();
            m_RfnvCodes.erase(m_RfnvCodes.begin());
        }
        PutLe16(answer, code);
        return answer;
    }
    if (StartsWith(request, {0x80, 0x0B, 0x7A, 0x00}) && command == 3) {
        std::vector<Property> properties;
        if (!ReadProperties(request, 18, properties))
            return HandsetModel::Negative(0x15, request);
        std::vector<Property> out;
        for (const Property& p : properties) {
            // Each type 8 property is echoed and followed by types 19 and 24; other types are left
            // out of the answer.
            if (p.type == 8) {
                out.push_back({8, p.value});
                out.push_back({19, 230});
                out.push_back({24, 3});
            }
        }
        for (std::uint32_t i = 0; i < m_ExtraProperties; ++i)
            out.push_back({1000 + i, i});
        // This header is 42 bytes and copies only 6 from the request: error at 26, information
        // word at 34 and property count at 38.
        Bytes answer(request.begin(), request.begin() + 6);
        answer.resize(42, 0);
        Set32(answer, 26, m_RfTestError);
        Set32(answer, 34, m_UnifiedTxInfoWord);
        Set32(answer, 38, static_cast<std::uint32_t>(out.size()));
        AppendProperties(answer, out);
        return answer;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// The embedded sequencer

bool FtmHandset::ReportsEnabled() const {
    if (!m_Model.IsFtmLogEnabled(kSequencerLog))
        return false;
    const Bytes mask = m_Model.LogMask(1);
    // The mask counts codes from 4096, so 0x117C is bit 380: byte 47, bit 4. A mask too short to
    // hold that byte counts as off.
    constexpr std::size_t kBit = kFtmLogCode - 4096;
    return mask.size() > kBit / 8 && (mask[kBit / 8] & (1u << (kBit % 8))) != 0;
}

// Each record is a 16-bit size, a 32-bit id and that many bytes, so 14 bytes of content take 20.
// Records are parsed into a separate list first: if one runs past the end, the queue stays as it
// was. Bytes after the last counted record are ignored.
bool FtmHandset::QueueRecords(const Bytes& records, std::size_t count) {
    std::vector<Record> parsed;
    std::size_t at = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (at + 6 > records.size())
            return false;
        const std::uint16_t size = GetLe16(records, at);
        if (at + 6 + size > records.size())
            return false;
        parsed.push_back(
            {GetLe32(records, at + 2), Bytes(records.begin() + static_cast<long>(at + 6),
                                             records.begin() + static_cast<long>(at + 6 + size))});
        at += 6 + size;
    }
    m_Queue.insert(m_Queue.end(), parsed.begin(), parsed.end());
    return true;
}

std::vector<OutPacket> FtmHandset::Sequencer(const Bytes& request) {
    const std::uint16_t command = GetLe16(request, 4);
    switch (command) {
        case 0: {
            if (request.size() < 12)
                return {Packet(SequencerAnswer(request, 1))};
            // Plain form: the record count is 16 bits at offset 10 and the records start at 12.
            const Bytes records(request.begin() + 12, request.end());
            return {Packet(SequencerAnswer(request, QueueRecords(records, GetLe16(request, 10)) ? 0 : 1))};
        }
        case 14: {
            if (request.size() < 20)
                return {Packet(SequencerAnswer(request, 1))};
            const std::uint32_t whole = GetLe32(request, 12);
            // The stated length includes the 20-byte header. Testing for less than 20 first keeps
            // the unsigned subtraction from wrapping, and the limit applies before the buffer is
            // allocated.
            if (whole < 20 || whole - 20 > kMaxInflatedQueue)
                return {Packet(SequencerAnswer(request, 1))};
            Bytes records(whole - 20);
            uLongf size = static_cast<uLongf>(records.size());
            const int status = uncompress(records.data(), &size, request.data() + 20,
                                          static_cast<uLong>(request.size() - 20));
            // The inflated data must fill the stated length exactly; a shorter result is refused
            // like a broken stream.
            if (status != Z_OK || size != records.size())
                return {Packet(SequencerAnswer(request, 1))};
            return {Packet(SequencerAnswer(request, QueueRecords(records, GetLe32(request, 16)) ? 0 : 1))};
        }
        case 1:
        case 10:
            // Commands 1 and 10 do not act now: the request itself becomes a record without an id,
            // and Execute later treats it as a wait or a marker.
            m_Queue.push_back({kNoId, request});
            return {Packet(SequencerAnswer(request, 0))};
        case 3:
            return Execute(request);
        case 4:
            m_Queue.clear();
            return {Packet(SequencerAnswer(request, 0))};
        case 5: {
            Bytes answer = SequencerAnswer(request, 0);
            const std::uint64_t now = m_Model.Clock().NowMs();
            // Execute empties the queue at once, so this does not count down during a run.
            PutLe32(answer, static_cast<std::uint32_t>(m_Queue.size()));
            // Execute has computed everything beforehand, so whether a run is still going is
            // decided by the clock alone.
            answer.push_back(now < m_ExecuteEndMs ? 1 : 0);
            PutLe32(answer, kNoId);
            // Microseconds since the start of the latest run, counted on after it has ended; 0
            // before the first run.
            PutLe32(answer,
                    m_Executions > 0 ? static_cast<std::uint32_t>((now - m_ExecuteStartMs) * 1000) : 0);
            return {Packet(answer)};
        }
        case 13:
            return Fetch(request);
        default:
            return {Packet(SequencerAnswer(request, 14))};
    }
}

// Answers one record while it runs. Sequencer commands are answered here and not passed to
// Sequencer, so a record cannot start another run or change the queue: 1 and 10 give status 0,
// others 14. Everything else goes to RfTestAnswer and then to the model, of whose answer only the
// first packet is kept.
Bytes FtmHandset::RecordAnswer(const Bytes& record) {
    if (StartsWith(record, {0x4B, 0x0B, 0x25, 0x00})) {
        // A record too short to hold a command gets 0xFFFF and so ends up with status 14.
        const std::uint16_t command = record.size() >= 6 ? GetLe16(record, 4) : 0xFFFF;
        return SequencerAnswer(record, command == 1 || command == 10 ? 0 : 14);
    }
    if (auto answer = RfTestAnswer(record))
        return *answer;
    const std::vector<OutPacket> packets = m_Model.AnswerOf(record);
    return packets.empty() ? Bytes{} : packets.front().payload;
}

// Runs the queue in simulated time. The immediate answer comes first, then one report per record
// if reports are on, each delayed until its record would have finished. The answers are kept in
// m_Executed even without reports, so Fetch can still deliver them.
std::vector<OutPacket> FtmHandset::Execute(const Bytes& request) {
    std::vector<OutPacket> out{Packet(SequencerAnswer(request, 0))};
    const std::uint64_t now = m_Model.Clock().NowMs();
    std::vector<Record> records;
    // Takes the records out of the queue, so a second execute without new records runs nothing.
    records.swap(m_Queue);
    m_Executed.clear();
    ++m_Executions;
    m_ExecuteStartMs = now;
    const bool reports = ReportsEnabled();
    // Records beyond the limit are not run, reported or kept, but they have left the queue all the
    // same.
    const std::size_t limit = m_StopAfter ? std::min(*m_StopAfter, records.size()) : records.size();
    std::uint64_t scheduled = 0;  // us since the execute
    std::uint64_t idle = 0;       // when the sequencer is free again
    std::uint32_t lastDelayMs = 0;
    for (std::size_t i = 0; i < limit; ++i) {
        const Record& record = records[i];
        // A wait needs 14 bytes because its time is read from offset 10; a shorter one is handled
        // as an ordinary record with the set duration.
        const bool isWait =
            StartsWith(record.bytes, {0x4B, 0x0B, 0x25, 0x00, 0x01, 0x00}) && record.bytes.size() >= 14;
        const bool isMarker = StartsWith(record.bytes, {0x4B, 0x0B, 0x25, 0x00, 0x0A, 0x00});
        // est is when the record is due and ast when it starts. Both branches below leave
        // scheduled no earlier than idle, so a late start comes only from the overrun fault.
        const std::uint64_t est = scheduled;
        std::uint64_t ast = std::max(est, idle);
        if (m_OverrunIndex && *m_OverrunIndex == i)
            ast += m_OverrunLateUs;
        const std::uint32_t duration = isWait || isMarker ? 0 : m_DurationUs;
        if (isWait) {
            // A wait takes no time itself but moves the next record back. With a duration of 500
            // us, a record, a wait of 2000 and a record start at 0, 500 and 2500 us.
            scheduled = ast + GetLe32(record.bytes, 10);
            idle = ast;
        } else {
            idle = ast + duration;
            scheduled = idle;
        }
        const Bytes answer = RecordAnswer(record.bytes);
        Bytes report;
        PutLe16(report, kSequencerLog);
        // Marks the last record of the whole queue, not of the limited run, so a run that stops
        // early sends no report with this mark.
        PutLe16(report, i + 1 == records.size() ? 1 : 0);
        PutLe32(report, 0);
        PutLe32(report, record.id);
        PutLe32(report, static_cast<std::uint32_t>(est));
        PutLe32(report, static_cast<std::uint32_t>(ast));
        PutLe32(report, ast > est ? 1 : 0);
        PutLe32(report, duration);
        PutLe32(report, static_cast<std::uint32_t>(answer.size()));
        report.insert(report.end(), answer.begin(), answer.end());
        // Rounds the end time up to whole milliseconds, so a report never comes before its record
        // is done: an end at 3000 us gives 3 ms, at 3001 us 4 ms. The maximum keeps the delays
        // from going down.
        lastDelayMs = std::max(lastDelayMs, static_cast<std::uint32_t>((ast + duration + 999) / 1000));
        if (reports)
            out.push_back(Packet(HandsetModel::LogPacket(kFtmLogCode, report), lastDelayMs));
        m_Executed.push_back({record.id, record.bytes, answer, reports});
        m_Model.Note("sequencer record id=" + std::to_string(record.id), answer);
    }
    m_ExecuteEndMs = now + lastDelayMs;
    return out;
}

// Sends one packet per call. The first request builds all packets, and repeating the same bytes
// steps through them. A different request, or a repeat after the last packet, builds them again
// from the kept answers.
std::vector<OutPacket> FtmHandset::Fetch(const Bytes& request) {
    if (request.size() < 16)
        return {Packet(SequencerAnswer(request, 1))};
    if (request != m_FetchRequest || m_FetchNext >= m_FetchPackets.size()) {
        const std::uint16_t control = GetLe16(request, 10);
        const std::uint32_t count = GetLe32(request, 12);
        if (request.size() < 16 + std::size_t{count} * 4)
            return {Packet(SequencerAnswer(request, 1))};
        Bytes items;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t id = GetLe32(request, 16 + 4 * std::size_t{i});
            // Takes the first record with that id, so of several with the same id only the
            // earliest can be fetched.
            const auto found = std::find_if(m_Executed.begin(), m_Executed.end(),
                                            [id](const ExecutedRecord& r) { return r.id == id; });
            PutLe32(items, id);
            if (found == m_Executed.end()) {
                // An id without a kept answer stays in the list with length 0, so the reply still
                // has an entry for each id asked for.
                PutLe32(items, 0);
                continue;
            }
            PutLe32(items, static_cast<std::uint32_t>(found->answer.size()));
            items.insert(items.end(), found->answer.begin(), found->answer.end());
        }
        const Bytes data = control != 0 ? Deflate(items) : items;
        m_FetchRequest = request;
        m_FetchPackets.clear();
        m_FetchNext = 0;
        std::size_t at = 0;
        // Runs at least once, so even an empty result gives a packet with the last mark set, and
        // the final line has something to send. With a piece size of 1000, 2500 bytes go out as
        // 1000, 1000 and 500.
        do {
            const std::size_t piece = std::min(m_FetchPieceSize, data.size() - at);
            const bool last = at + piece >= data.size();
            Bytes packet(request.begin(), request.begin() + 10);
            PutLe16(packet, 0);
            PutLe16(packet, static_cast<std::uint16_t>(m_FetchPackets.size()));
            // The total is the size before compression, while the next field gives the bytes of
            // data in this packet.
            PutLe32(packet, static_cast<std::uint32_t>(items.size()));
            PutLe32(packet, static_cast<std::uint32_t>(piece));
            PutLe16(packet, last ? 1 : 0);
            packet.insert(packet.end(), data.begin() + static_cast<long>(at),
                          data.begin() + static_cast<long>(at + piece));
            m_FetchPackets.push_back(std::move(packet));
            at += piece;
        } while (at < data.size());
    }
    return {Packet(m_FetchPackets[m_FetchNext++])};
}

// ---------------------------------------------------------------------------
// Calibration paths

Bytes FtmHandset::CalPathPayload() const {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    const Bytes elements = m_RawElements ? *m_RawElements : m_Profile.Elements();
    Bytes data(20, 0);
    // The header word moves from offset 0 to 12 when the data is compressed; the version stays at
    // 16.
    Set32(data, m_CalPathCompressed ? 12 : 0, m_Profile.headerWord);
    Set32(data, 16, m_Profile.version);
    data.insert(data.end(), elements.begin(), elements.end());
    Bytes payload;
    PutLe16(payload, 0);
    // Computed from the uncompressed data in both cases: 20 header bytes with no elements give 38.
    PutLe32(payload, static_cast<std::uint32_t>(18 + data.size()));
    if (m_CalPathCompressed) {
        Bytes stream = Deflate(data);
        if (m_CalPathFault == CalPathFault::BadZlib && stream.size() > 8) {
            // Changes every third byte but spares the 2-byte zlib header and the 4-byte checksum
            // at the end, so the stream still looks like zlib at its start. The size test above
            // keeps the subtraction from wrapping.
            for (std::size_t i = 2; i < stream.size() - 4; i += 3)
                stream[i] ^= 0x5A;
        }
        payload.insert(payload.end(), stream.begin(), stream.end());
    } else {
        payload.insert(payload.end(), data.begin(), data.end());
    }
    return payload;
}

// Answers at once with an empty packet, then sends the payload in pieces 1, 2, 3 ms later and so
// on.
std::vector<OutPacket> FtmHandset::CalPath(const Bytes& request) {
    auto head = [&](std::uint16_t count) {
        Bytes packet(request.begin(), request.begin() + 4);
        PutLe32(packet, 0);
        PutLe16(packet, kCalPathDelayedId);
        // The low 15 bits number the piece and the top bit says that more follow: three pieces
        // carry 0x8000, 0x8001 and 0x0002.
        PutLe16(packet, count);
        return packet;
    };
    std::vector<OutPacket> out{Packet(head(0x8000))};
    const Bytes payload = CalPathPayload();
    std::vector<Bytes> pieces;
    for (std::size_t at = 0; at < payload.size(); at += m_CalPathPieceSize)
        pieces.emplace_back(
            payload.begin() + static_cast<long>(at),
            payload.begin() + static_cast<long>(std::min(payload.size(), at + m_CalPathPieceSize)));
    if (m_CalPathFault == CalPathFault::ShortPacket && !pieces.empty())
        pieces.back().resize(pieces.back().size() / 2);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const bool last = i + 1 == pieces.size();
        // Every packet already sent has the top bit set, so the receiver is left waiting for more.
        if (last && m_CalPathFault == CalPathFault::MissingLastPacket)
            break;
        Bytes packet = head(static_cast<std::uint16_t>(i | (last ? 0 : 0x8000)));
        packet.insert(packet.end(), pieces[i].begin(), pieces[i].end());
        out.push_back(Packet(std::move(packet), static_cast<std::uint32_t>(1 + i)));
    }
    return out;
}

}  // namespace kora::sim
