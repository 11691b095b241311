#pragma once
// What the calibration-path fuzz targets share: a record that a run can get
// back to zeros at the cost of the pages it touched, the bounds every filled
// record keeps, and the record written back as version-0 elements.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "FTM_RF_Test_Types.h"

namespace cal_path_fuzz {

using Bytes = std::vector<std::uint8_t>;

inline void Require(bool condition) {
    if (!condition)
        __builtin_trap();
}

// A record in pages of its own, its end against a page nobody may touch (a
// write past it stops the run), given back to the system after each run so
// that it reads as zeros again without writing its 44 MB.
class ScratchRecord {
  public:
    ScratchRecord() {
        const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        m_Pages = (sizeof(FTM_UNIFIED_TX_RX_CAL_PATH_INFO) + page - 1) / page * page;
        m_Length = m_Pages + 2 * page;
        void* base = mmap(nullptr, m_Length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        Require(base != MAP_FAILED);
        m_Base = static_cast<std::uint8_t*>(base);
        Require(mprotect(m_Base, page, PROT_NONE) == 0);
        Require(mprotect(m_Base + page + m_Pages, page, PROT_NONE) == 0);
        m_Data = m_Base + page;
        m_Record = reinterpret_cast<FTM_UNIFIED_TX_RX_CAL_PATH_INFO*>(
            m_Data + m_Pages - sizeof(FTM_UNIFIED_TX_RX_CAL_PATH_INFO));
    }
    ScratchRecord(const ScratchRecord&) = delete;
    ScratchRecord& operator=(const ScratchRecord&) = delete;

    FTM_UNIFIED_TX_RX_CAL_PATH_INFO& operator*() const { return *m_Record; }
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
    Require(record.bandCount <= FTM_CAL_PATH_MAX_BANDS);
    for (std::size_t b = 0; b < record.bandCount; ++b) {
        const FTM_UNIFIED_CAL_BAND& band = record.bands[b];
        Require(band.pathCount <= FTM_CAL_PATH_MAX_PATHS && band.idcTypeCount <= FTM_CAL_PATH_MAX_IDC_TYPES);
        for (std::size_t p = 0; p < band.pathCount; ++p) {
            const FTM_UNIFIED_CAL_PATH& path = band.paths[p];
            Require(path.associatedRxCount <= FTM_CAL_PATH_MAX_ASSOCIATED &&
                    path.associatedTxCount <= FTM_CAL_PATH_MAX_ASSOCIATED);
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

inline void Append(Bytes& bytes, std::uint32_t value, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// One element: u32 type, u64 size, the data.
inline void Element(Bytes& out, std::uint32_t type, const Bytes& data) {
    Append(out, type, 4);
    Append(out, static_cast<std::uint32_t>(data.size()), 4);
    Append(out, 0, 4);
    out.insert(out.end(), data.begin(), data.end());
}

inline bool StateUsed(const FTM_UNIFIED_NDR_STATE& s) {
    return s.value16 != 0 || s.value8 != 0 || s.valueA != 0 || s.valueB != 0 || s.byteCount != 0;
}

// The record's bands, paths, NDR states and IDC types as the elements that
// give them (every field, in the order a handset sends them; NDR states up to
// the last one that holds anything). A record read from these elements must
// write the same elements again.
inline Bytes Elements(const FTM_UNIFIED_TX_RX_CAL_PATH_INFO& record) {
    Bytes out;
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
            d = {path.associatedRxCount};
            for (std::size_t i = 0; i < path.associatedRxCount; ++i)
                Append(d, path.associatedRx[i], 2);
            Element(out, 9, d);
            d = {path.associatedTxCount};
            for (std::size_t i = 0; i < path.associatedTxCount; ++i)
                Append(d, path.associatedTx[i], 2);
            Element(out, 10, d);
            std::size_t states = path.ndrLeadByte != 0 ? 1 : 0;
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
                d.push_back(s.byteCount);
                d.insert(d.end(), s.bytes, s.bytes + s.byteCount);
                Element(out, 17, d);
            }
        }
        for (std::size_t t = 0; t < band.idcTypeCount; ++t) {
            const FTM_UNIFIED_IDC_TYPE& idc = band.idcTypes[t];
            Element(out, 14, {idc.idcType});
            d.clear();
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

}  // namespace cal_path_fuzz
