/*
 * Turns one element stream into a plain Model with ReadElements, so that RequireHolds can compare
 * the record the tested parser filled with a reading made on its own, field by field. Elements
 * goes the other way, from a record to a stream, so that a target can parse its own output again.
 * It loops by the record's own counts, so RequireBounds has to pass first. The comparison also
 * expects fields that no element gave to be zero, so a record must be all zeros before it is
 * parsed into.
 */
#pragma once
// What the calibration-path fuzz targets share: a record that a run can get
// back to zeros at the cost of the pages it touched, the bounds every filled
// record keeps, and the record written back as version-0 elements.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FTM_RF_Test_Types.h"
#include "kora_test/fuzz_require.h"

namespace cal_path_fuzz {

using Bytes = std::vector<std::uint8_t>;

using kora_test::Require;

// A record in pages of its own, its end against a page nobody may touch (a
// write past it stops the run), given back to the system after each run so
// that it reads as zeros again without writing its 44 MB.
class ScratchRecord {
  public:
    ScratchRecord() {
        const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        // Rounded up to whole pages: with 4,096-byte pages, a record of 10,000 bytes would take
        // 12,288.
        m_Pages = (sizeof(FTM_UNIFIED_TX_RX_CAL_PATH_INFO) + page - 1) / page * page;
        // One page more on each side, for the two that are closed below.
        m_Length = m_Pages + 2 * page;
        void* base = mmap(nullptr, m_Length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        Require(base != MAP_FAILED);
        m_Base = static_cast<std::uint8_t*>(base);
        Require(mprotect(m_Base, page, PROT_NONE) == 0);
        Require(mprotect(m_Base + page + m_Pages, page, PROT_NONE) == 0);
        m_Data = m_Base + page;
        // Set against the end, not the start, so that the first byte past the record is already in
        // the closed page. The size of a type is a multiple of its alignment, so the record still
        // starts aligned.
        m_Record = reinterpret_cast<FTM_UNIFIED_TX_RX_CAL_PATH_INFO*>(
            m_Data + m_Pages - sizeof(FTM_UNIFIED_TX_RX_CAL_PATH_INFO));
    }
    // A copy would point into the same pages, and clearing one would empty the other.
    ScratchRecord(const ScratchRecord&) = delete;
    ScratchRecord& operator=(const ScratchRecord&) = delete;

    FTM_UNIFIED_TX_RX_CAL_PATH_INFO& operator*() const { return *m_Record; }
    // Zeros come back only because the mapping is private and anonymous. The address stays the
    // same, so references to the record remain valid, but what they show is lost: compare or write
    // out first.
    void Clear() { Require(madvise(m_Data, m_Pages, MADV_DONTNEED) == 0); }

  private:
    std::uint8_t* m_Base = nullptr;
    std::uint8_t* m_Data = nullptr;
    std::size_t m_Pages = 0;
    std::size_t m_Length = 0;
    FTM_UNIFIED_TX_RX_CAL_PATH_INFO* m_Record = nullptr;
};

// Every count within what the record holds.
inline void RequireBounds(const FTM_UNIFIED_TX_RX_CAL_PATH_INFO& record) {
    // Each count is checked before it bounds a loop, so the check itself stays inside the arrays
    // of a badly filled record.
    Require(record.bandCount <= FTM_CAL_PATH_MAX_BANDS);
    for (std::size_t b = 0; b < record.bandCount; ++b) {
        const FTM_UNIFIED_CAL_BAND& band = record.bands[b];
        Require(band.pathCount <= FTM_CAL_PATH_MAX_PATHS && band.idcTypeCount <= FTM_CAL_PATH_MAX_IDC_TYPES);
        for (std::size_t p = 0; p < band.pathCount; ++p) {
            const FTM_UNIFIED_CAL_PATH& path = band.paths[p];
            Require(path.associatedRxCount <= FTM_CAL_PATH_MAX_ASSOCIATED &&
                    path.associatedTxCount <= FTM_CAL_PATH_MAX_ASSOCIATED);
            // The record keeps no count of NDR states, so every slot is checked, used or not.
            for (const FTM_UNIFIED_NDR_STATE& state : path.ndrStates)
                Require(state.byteCount <= FTM_CAL_PATH_MAX_NDR_BYTES);
        }
        for (std::size_t t = 0; t < band.idcTypeCount; ++t) {
            const FTM_UNIFIED_IDC_TYPE& idc = band.idcTypes[t];
            Require(idc.recordCount <= FTM_CAL_PATH_MAX_IDC_RECORDS);
            for (std::size_t r = 0; r < idc.recordCount; ++r)
                Require(idc.records[r].valueCount <= FTM_CAL_PATH_MAX_IDC_VALUES);
        }
    }
}

// Lowest byte first: 0x1234 with n = 2 gives 34 12. Higher bytes are dropped, and n may be at most
// 4, since a shift by 32 or more is undefined for this type.
inline void Append(Bytes& bytes, std::uint32_t value, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// One element: u32 type, u64 size, the data.
inline void Element(Bytes& out, std::uint32_t type, const Bytes& data) {
    Append(out, type, 4);
    Append(out, static_cast<std::uint32_t>(data.size()), 4);
    // The upper half of the 64-bit size. With it the head is 12 bytes, so a 2-byte field makes a
    // 14-byte element.
    Append(out, 0, 4);
    out.insert(out.end(), data.begin(), data.end());
}

// A state with a byte count but only zero bytes still counts as used, because its count must
// survive the round trip.
inline bool StateUsed(const FTM_UNIFIED_NDR_STATE& s) {
    return s.value16 != 0 || s.value8 != 0 || s.valueA != 0 || s.valueB != 0 || s.byteCount != 0;
}

// The record's bands, paths, NDR states and IDC types as the elements that
// give them (every field, in the order a handset sends them; NDR states up to
// the last one that holds anything). A record read from these elements must
// write the same elements again.
inline Bytes Elements(const FTM_UNIFIED_TX_RX_CAL_PATH_INFO& record) {
    Bytes out;
    // Order carries the structure: type 2 opens a band and type 4 a path, and what follows belongs
    // to the latest one opened. Moving an element ahead of its opener would attach it elsewhere or
    // have it refused.
    for (std::size_t b = 0; b < record.bandCount; ++b) {
        const FTM_UNIFIED_CAL_BAND& band = record.bands[b];
        Bytes d;
        Append(d, band.band, 2);
        Element(out, 2, d);
        Element(out, 3, {band.bandProperty});
        d.clear();
        Append(d, band.bandValues[0], 4);
        Append(d, band.bandValues[1], 4);
        Element(out, 16, d);
        for (std::size_t p = 0; p < band.pathCount; ++p) {
            const FTM_UNIFIED_CAL_PATH& path = band.paths[p];
            d.clear();
            Append(d, path.pathId, 2);
            Element(out, 4, d);
            const FTM_RF_PATH_RFM_PROPERTY rfm = path.rfmPathProperty;
            d.clear();
            for (const std::uint16_t word :
                 {rfm.device, rfm.signalPath, rfm.antennaPath, rfm.word3, rfm.word4})
                Append(d, word, 2);
            Element(out, 5, d);
            d = {path.pathByte};
            Append(d, path.pathValue, 4);
            Element(out, 6, d);
            Element(out, 7, {path.pathBytes[1], path.pathBytes[0]});  // as received: stored reversed
            Element(out, 8, {path.furtherPathByte});
            // A count byte, then two bytes for each entry: 3 entries give 7 bytes. With none, the
            // count alone is written, which still reads as an empty list.
            d = {path.associatedRxCount};
            for (std::size_t i = 0; i < path.associatedRxCount; ++i)
                Append(d, path.associatedRx[i], 2);
            Element(out, 9, d);
            d = {path.associatedTxCount};
            for (std::size_t i = 0; i < path.associatedTxCount; ++i)
                Append(d, path.associatedTx[i], 2);
            Element(out, 10, d);
            // The lead byte travels only in the first state's element, so a nonzero one needs that
            // element even when all states are zero.
            std::size_t states = path.ndrLeadByte != 0 ? 1 : 0;
            // A state's slot is told only by its place in the sequence, so unused ones before the
            // last used are written too: if only index 2 is used, three elements go out.
            for (std::size_t i = 0; i < FTM_CAL_PATH_MAX_NDR_STATES; ++i) {
                if (StateUsed(path.ndrStates[i]))
                    states = i + 1;
            }
            for (std::size_t i = 0; i < states; ++i) {
                const FTM_UNIFIED_NDR_STATE& s = path.ndrStates[i];
                d.clear();
                if (i == 0)
                    d.push_back(path.ndrLeadByte);
                Append(d, s.value16, 2);
                d.push_back(s.value8);
                Append(d, s.valueA, 4);
                Append(d, s.valueB, 4);
                // The stored count, already cut to what the record keeps. A stream that announced
                // 6 bytes is therefore written back with 4, and the round trip compares written
                // streams, not the input.
                d.push_back(s.byteCount);
                d.insert(d.end(), s.bytes, s.bytes + s.byteCount);
                Element(out, 17, d);
            }
        }
        for (std::size_t t = 0; t < band.idcTypeCount; ++t) {
            const FTM_UNIFIED_IDC_TYPE& idc = band.idcTypes[t];
            Element(out, 14, {idc.idcType});
            d.clear();
            // Written even when there are no records, as two zero bytes. Each record then takes 9
            // bytes and 4 for each value, so one with 2 values takes 17.
            Append(d, idc.recordCount, 2);
            for (std::size_t r = 0; r < idc.recordCount; ++r) {
                const FTM_UNIFIED_IDC_RECORD& rec = idc.records[r];
                Append(d, rec.valueA, 2);
                Append(d, rec.valueB, 2);
                Append(d, rec.valueC, 4);
                d.push_back(rec.valueCount);
                for (std::size_t v = 0; v < rec.valueCount; ++v)
                    Append(d, rec.values[v], 4);
            }
            Element(out, 15, d);
        }
    }
    return out;
}

// --- the element rules, read into plain lists: what the record must hold.

struct ModelNdr {
    std::uint16_t value16 = 0;
    std::uint8_t value8 = 0;
    std::uint32_t valueA = 0;
    std::uint32_t valueB = 0;
    Bytes kept;  // at most 4
};

// The zero defaults matter: a field no element gave must be zero in the record too. The list
// lengths stand for the record's counts.
struct ModelPath {
    std::uint16_t id = 0;
    std::uint16_t rfm[5] = {};
    std::vector<std::uint16_t> rx;
    std::vector<std::uint16_t> tx;
    std::uint8_t firstByte = 0;  // of the 2-byte property, as received
    std::uint8_t secondByte = 0;
    std::uint8_t further = 0;
    std::uint8_t pathByte = 0;
    std::uint32_t pathValue = 0;
    std::uint8_t lead = 0;
    // A fixed array like the record's, so slots that were never read are compared as well.
    ModelNdr ndr[FTM_CAL_PATH_MAX_NDR_STATES];
};

struct ModelIdcRecord {
    std::uint16_t valueA = 0;
    std::uint16_t valueB = 0;
    std::uint32_t valueC = 0;
    std::vector<std::uint32_t> values;
};

struct ModelIdc {
    std::uint8_t type = 0;
    std::vector<ModelIdcRecord> records;
};

struct ModelBand {
    std::uint16_t band = 0;
    std::uint8_t property = 0;
    std::uint32_t values[2] = {};
    std::vector<ModelPath> paths;
    std::vector<ModelIdc> idc;
};

struct Model {
    std::vector<ModelBand> bands;
    bool complete = true;  // the parse read every element
};

// Lowest byte first, from at most four bytes; a shorter field is extended with zeros. The caller
// must have checked that the n bytes are there.
inline std::uint32_t Low(const std::uint8_t* d, std::size_t n) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < n && i < 4; ++i)
        v |= std::uint32_t{d[i]} << (8 * i);
    return v;
}

// Element by element: u32 type, u64 size (its low half counts), data. Any
// refusal ends the parse; what was read before stays.
inline Model ReadElements(const std::uint8_t* data, std::size_t length) {
    Model m;
    // One counter for the whole stream, not one per path; types 2, 3 and 4 set it back.
    std::size_t ndrNext = 0;  // 0: the next NDR state is led by a byte
    // Looked up anew at each use, because adding a band or a path may move the vector's contents
    // and leave an older pointer dangling.
    auto band = [&]() -> ModelBand* { return m.bands.empty() ? nullptr : &m.bands.back(); };
    // A new band has no path yet, so a path element right after it is refused rather than given to
    // the previous band's path.
    auto path = [&]() -> ModelPath* {
        ModelBand* b = band();
        return b == nullptr || b->paths.empty() ? nullptr : &b->paths.back();
    };
    std::size_t at = 0;
    auto fail = [&] {
        m.complete = false;
        return m;
    };
    while (at < length) {
        // One to eleven bytes left over are a refusal; an empty stream is a complete reading with
        // no bands.
        if (length - at < 12)
            return fail();
        const std::uint32_t type = Low(data + at, 4);
        const std::uint32_t size = Low(data + at + 4, 4);
        // Compared by subtraction, which cannot wrap since at least 12 bytes remain; adding the
        // size to the position could, where size_t has 32 bits.
        if (size > length - at - 12)
            return fail();
        const std::uint8_t* d = data + at + 12;
        std::size_t next = at + 12 + size;  // the element's end, unless it moves by what it read
        // Dropping empty elements here lets the cases below read d[0] freely; an empty type 2
        // opens no band. Stepping over only the head of type 11 handles nesting without recursion,
        // and the elements inside are bounded by the stream, not by the container.
        if (size == 0 || type == 11) {
            at += 12;  // skipped, or a container whose data are further elements
            continue;
        }
        // Values of one field: no wider than it.
        const bool narrow = (type == 2 || type == 4)                 ? size <= 2
                            : (type == 3 || type == 8 || type == 14) ? size <= 1
                                                                     : true;
        // Narrower is accepted: type 2 with the single byte 05 gives band 5, while three bytes are
        // refused even if the third is zero.
        if (!narrow)
            return fail();
        switch (type) {
            case 2:
                if (m.bands.size() >= FTM_CAL_PATH_MAX_BANDS)
                    return fail();
                // No search for an earlier band with the same number: a repeated one becomes a
                // second entry.
                m.bands.emplace_back().band = static_cast<std::uint16_t>(Low(d, size));
                ndrNext = 0;
                break;
            case 3:
                if (band() == nullptr)
                    return fail();
                band()->property = d[0];
                // The current path stays, so NDR states after a type 3 start over at its slot 0
                // and overwrite what was there.
                ndrNext = 0;
                break;
            case 4:
                if (band() == nullptr || band()->paths.size() >= FTM_CAL_PATH_MAX_PATHS)
                    return fail();
                band()->paths.emplace_back().id = static_cast<std::uint16_t>(Low(d, size));
                ndrNext = 0;
                break;
            case 14:
                if (band() == nullptr || band()->idc.size() >= FTM_CAL_PATH_MAX_IDC_TYPES)
                    return fail();
                band()->idc.emplace_back().type = d[0];
                // The NDR counter is left alone here, so a state that follows goes on in the
                // path's next slot.
                break;
            case 16:
                if (band() == nullptr || size < 8)
                    return fail();
                band()->values[0] = Low(d, 4);
                band()->values[1] = Low(d + 4, 4);
                // Only the 8 bytes read are passed. With a size of 20, the remaining 12 bytes are
                // taken as the head of the next element.
                next = at + 12 + 8;
                break;
            case 5:
                if (path() == nullptr || size != 10)
                    return fail();
                for (std::size_t i = 0; i < 5; ++i)
                    path()->rfm[i] = static_cast<std::uint16_t>(Low(d + 2 * i, 2));
                break;
            case 6:
                if (path() == nullptr || size != 5)
                    return fail();
                path()->pathByte = d[0];
                path()->pathValue = Low(d + 1, 4);
                break;
            case 7:
                if (path() == nullptr || size != 2)
                    return fail();
                path()->firstByte = d[0];
                path()->secondByte = d[1];
                break;
            case 8:
                if (path() == nullptr)
                    return fail();
                path()->further = d[0];
                break;
            case 9:
            case 10: {
                const std::size_t k = d[0];
                // The size must match the count exactly: k = 3 needs 7 bytes, and 8 are refused.
                if (path() == nullptr || size != 2 * k + 1 || k > FTM_CAL_PATH_MAX_ASSOCIATED)
                    return fail();
                std::vector<std::uint16_t>& list = type == 9 ? path()->rx : path()->tx;
                // A later list replaces the earlier one; it is not added to it. This comes after
                // the checks, so a refused element leaves the old list in place.
                list.clear();
                for (std::size_t i = 0; i < k; ++i)
                    list.push_back(static_cast<std::uint16_t>(Low(d + 1 + 2 * i, 2)));
                break;
            }
            case 17: {
                if (path() == nullptr || ndrNext >= FTM_CAL_PATH_MAX_NDR_STATES)
                    return fail();
                const std::size_t lead = ndrNext == 0 ? 1 : 0;
                // The first half makes sure the count byte at lead + 11 exists before the second
                // half reads it. A first state needs at least 13 bytes, a later one 12.
                if (lead + 12 > size || lead + 12 + d[lead + 11] > size)
                    return fail();
                const std::uint8_t* s = d + lead;
                if (lead != 0)
                    path()->lead = d[0];
                // Advanced only once the element has passed its checks, so a refused state takes
                // no slot.
                ModelNdr& state = path()->ndr[ndrNext++];
                state.value16 = static_cast<std::uint16_t>(Low(s, 2));
                state.value8 = s[2];
                state.valueA = Low(s + 3, 4);
                state.valueB = Low(s + 7, 4);
                // Too many bytes are cut, not refused. A first state announcing 6 keeps 4, yet the
                // position moves past all 6, to at + 31.
                state.kept.assign(s + 12, s + 12 + std::min<std::size_t>(s[11], FTM_CAL_PATH_MAX_NDR_BYTES));
                next = at + 12 + lead + 12 + s[11];
                break;
            }
            case 15: {
                if (band() == nullptr || band()->idc.empty() || size < 2)
                    return fail();
                ModelIdc& idc = band()->idc.back();
                const std::size_t count = Low(d, 2);
                if (count > FTM_CAL_PATH_MAX_IDC_RECORDS)
                    return fail();
                // Cleared only after the count is accepted: a count over the limit leaves the
                // earlier records standing.
                idc.records.clear();
                std::size_t r = 2;
                for (std::size_t i = 0; i < count; ++i) {
                    // The fixed 9 bytes are checked before the value count in the last of them is
                    // read. If the third of three records fails, the two before it stay, and the
                    // tested record must then count two.
                    if (r + 9 > size || d[r + 8] > FTM_CAL_PATH_MAX_IDC_VALUES ||
                        r + 9 + 4 * std::size_t{d[r + 8]} > size)
                        return fail();
                    ModelIdcRecord& record = idc.records.emplace_back();
                    record.valueA = static_cast<std::uint16_t>(Low(d + r, 2));
                    record.valueB = static_cast<std::uint16_t>(Low(d + r + 2, 2));
                    record.valueC = Low(d + r + 4, 4);
                    for (std::size_t v = 0; v < d[r + 8]; ++v)
                        record.values.push_back(Low(d + r + 9 + 4 * v, 4));
                    // Two records with 1 and 0 values move r from 2 to 15 to 24, and the next
                    // element starts at at + 36, whatever larger size was announced.
                    r += 9 + 4 * std::size_t{d[r + 8]};
                }
                next = at + 12 + r;
                break;
            }
            default:
                break;  // skipped
        }
        at = next;
    }
    return m;
}

// The record holds exactly what the rules read (the parts its counts cover).
inline void RequireHolds(const FTM_UNIFIED_TX_RX_CAL_PATH_INFO& record, const Model& m) {
    // The model's sizes never exceed the record's limits, so once the counts are equal, indexing
    // the record by them stays in range.
    Require(record.bandCount == m.bands.size());
    for (std::size_t b = 0; b < m.bands.size(); ++b) {
        const FTM_UNIFIED_CAL_BAND& rb = record.bands[b];
        const ModelBand& mb = m.bands[b];
        // The path and IDC type counts are settled here, before the loops below rely on them.
        Require(rb.band == mb.band && rb.bandProperty == mb.property && rb.bandValues[0] == mb.values[0] &&
                rb.bandValues[1] == mb.values[1] && rb.pathCount == mb.paths.size() &&
                rb.idcTypeCount == mb.idc.size());
        for (std::size_t p = 0; p < mb.paths.size(); ++p) {
            const FTM_UNIFIED_CAL_PATH& rp = rb.paths[p];
            const ModelPath& mp = mb.paths[p];
            const FTM_RF_PATH_RFM_PROPERTY rfm = rp.rfmPathProperty;
            Require(rp.pathId == mp.id && rfm.device == mp.rfm[0] && rfm.signalPath == mp.rfm[1] &&
                    rfm.antennaPath == mp.rfm[2] && rfm.word3 == mp.rfm[3] && rfm.word4 == mp.rfm[4]);
            Require(rp.associatedRxCount == mp.rx.size() && rp.associatedTxCount == mp.tx.size());
            for (std::size_t i = 0; i < mp.rx.size(); ++i)
                Require(rp.associatedRx[i] == mp.rx[i]);
            for (std::size_t i = 0; i < mp.tx.size(); ++i)
                Require(rp.associatedTx[i] == mp.tx[i]);
            // The 2-byte property is kept the other way round.
            Require(rp.pathBytes[0] == mp.secondByte && rp.pathBytes[1] == mp.firstByte &&
                    rp.furtherPathByte == mp.further && rp.pathByte == mp.pathByte &&
                    rp.pathValue == mp.pathValue && rp.ndrLeadByte == mp.lead);
            // All slots, since states after the last one read must still be zero. The byte count
            // is compared ahead of the bytes, so std::equal reads no more of the state than it
            // holds; bytes past the count are not looked at.
            for (std::size_t i = 0; i < FTM_CAL_PATH_MAX_NDR_STATES; ++i) {
                const FTM_UNIFIED_NDR_STATE& rs = rp.ndrStates[i];
                const ModelNdr& ms = mp.ndr[i];
                Require(rs.value16 == ms.value16 && rs.value8 == ms.value8 && rs.valueA == ms.valueA &&
                        rs.valueB == ms.valueB && rs.byteCount == ms.kept.size() &&
                        std::equal(ms.kept.begin(), ms.kept.end(), rs.bytes));
            }
        }
        for (std::size_t t = 0; t < mb.idc.size(); ++t) {
            const FTM_UNIFIED_IDC_TYPE& ri = rb.idcTypes[t];
            const ModelIdc& mi = mb.idc[t];
            Require(ri.idcType == mi.type && ri.recordCount == mi.records.size());
            for (std::size_t r = 0; r < mi.records.size(); ++r) {
                const FTM_UNIFIED_IDC_RECORD& rr = ri.records[r];
                const ModelIdcRecord& mr = mi.records[r];
                // No element gives the reserved bytes, so anything but zero there means a
                // neighbouring field was written too wide or in the wrong place.
                Require(rr.valueA == mr.valueA && rr.valueB == mr.valueB && rr.valueC == mr.valueC &&
                        rr.valueCount == mr.values.size() &&
                        std::all_of(rr.reserved, rr.reserved + sizeof rr.reserved,
                                    [](std::uint8_t x) { return x == 0; }));
                for (std::size_t v = 0; v < mr.values.size(); ++v)
                    Require(rr.values[v] == mr.values[v]);
            }
        }
    }
}

}  // namespace cal_path_fuzz
