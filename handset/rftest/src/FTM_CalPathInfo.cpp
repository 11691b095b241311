/*
 * Turns the answer to the calibration-path query into the fixed-size record.
 * XRal_DecodeCalPathAnswer finds the data's length, inflates them if they are compressed, reads
 * two head words and passes the rest to an ElementParser. The rest is a chain of elements, each
 * with a 32-bit type, a 64-bit size and its data. Order carries meaning: an element belongs to the
 * latest band, path or IDC type stored so far, so the record's counts serve as the parser's
 * position and must start at zero. What was stored before an error stays in the record.
 */
#include "FTM_CalPathInfo.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#include <zlib.h>

#include "DataLogFileHandler.h"
#include "FTM_Sequencer.h"
#include "XRalLittleEndian.h"

namespace {

// Joined to the following literals by the compiler, so that each message starts with the query's
// name.
#define CAL_PATH "FTM_GET_UNIFIED_TX_RX_CAL_PATH_INFO(). "
constexpr char kBadLength[] = CAL_PATH "Incorrect Response packet length .";
constexpr char kBadInflatedSize[] = CAL_PATH "Uncompressed data size incorrect .";
constexpr char kTooFewBytes[] = CAL_PATH "Not enough response bytes to process .";
constexpr char kNotEnoughToParse[] = CAL_PATH "Not enough Bytes to parse .";
constexpr char kNoBand[] = CAL_PATH "Cannot receive this data type ahead of band data type .";
constexpr char kNoBandOrPath[] =
    CAL_PATH "Cannot receive this data type ahead of band data type or path type .";
constexpr char kNoPathId[] = CAL_PATH "Cannot receive this data type ahead of band and path ID data type .";
constexpr char kNoIdcType[] = CAL_PATH "Cannot receive this data type ahead of band and IDC type data type .";
constexpr char kTooManyPaths[] = CAL_PATH "Number of paths received exceeds Max Number of paths supported .";
// Used for element types 5, 6 and 7 alike, so this message alone does not tell which of them had
// the wrong size.
constexpr char kBadRfmSize[] = CAL_PATH "Incorrect FTM_RF_PATH_INFO_TX_RX_RFM_PATH_PROP blob type size .";
constexpr char kBadRxSize[] = CAL_PATH "Incorrect FTM_RF_PATH_INFO_TX_RX_ASSOCIATED_RX_PROP data type size.";
constexpr char kBadTxSize[] = CAL_PATH "Incorrect FTM_RF_PATH_INFO_TX_RX_ASSOCIATED_TX_PROP data type size.";
constexpr char kTooManyNdr[] = CAL_PATH "Max number of NDR states exceeded .";
constexpr char kTooManyIdcTypes[] =
    CAL_PATH "Number of IDC properties received exceeds Max Number of IDC Types.";
// The bounds the record sets.
constexpr char kTooManyBands[] = CAL_PATH "Number of bands received exceeds Max Number of bands supported .";
constexpr char kTooManyAssociated[] =
    CAL_PATH "Number of associated paths received exceeds Max Number supported .";
constexpr char kTooManyIdcRecords[] =
    CAL_PATH "Number of IDC records received exceeds Max Number of IDC records supported .";
constexpr char kTooManyIdcValues[] =
    CAL_PATH "Number of IDC values received exceeds Max Number of IDC values supported .";
// The only one of these texts that is itself a format string; the others are logged through "%s".
constexpr char kWideValue[] = CAL_PATH "Data type %u carries %u bytes, more than its field holds .";
#undef CAL_PATH

// Inflated data beyond this are refused (the record itself takes ~44 MB).
constexpr std::uint32_t kMaxInflated = 64u << 20;

// A little-endian value given in `size` bytes (at most the field's).
std::uint32_t LowBytes(const std::uint8_t* data, std::uint32_t size) {
    // Builds the value from the lowest byte up: 34 12 (hex) gives 0x1234, and a single byte 05
    // gives 5. Bytes that are not given count as zero.
    std::uint32_t value = 0;
    for (std::uint32_t i = 0; i < size && i < 4; ++i)
        value |= std::uint32_t{data[i]} << (8 * i);
    return value;
}

// Walks the elements once and writes into a record it does not own. The data, record and log must
// outlive it; the log may be null.
class ElementParser {
  public:
    ElementParser(const std::uint8_t* data, std::size_t length, FTM_UNIFIED_TX_RX_CAL_PATH_INFO& record,
                  DataLogFileHandler* log)
        : m_Data(data), m_Length(length), m_Record(record), m_Log(log) {}

    // Returns true when the data end exactly after an element, which includes empty data. Each
    // pass moves on by at least 12 bytes, so the loop ends.
    bool Run() {
        std::size_t at = 0;
        while (at < m_Length) {
            // This must precede the size check below, whose subtraction would otherwise wrap
            // around.
            if (m_Length - at < 12)
                return Fail(kNotEnoughToParse);
            const std::uint32_t type = XRalGetLe32(m_Data + at);
            const std::uint32_t size = XRalGetLe32(m_Data + at + 4);  // the low 32 bits count
            if (size > m_Length - at - 12)
                return Fail(kNotEnoughToParse);
            // Empty elements are skipped whatever their type, so the handlers can read d[0]
            // without a check of their own.
            if (size == 0) {
                at += 12;
                continue;
            }
            if (type == 11) {  // a container: its data are further elements
                // Only the head is stepped over, so the inner elements are read by this same loop.
                // The container's end is not tracked; a band opened inside it stays current
                // afterwards.
                at += 12;
                continue;
            }
            // By default the whole element is passed: one of 2 data bytes at offset 0 puts the
            // next at 14. A handler may set a smaller step, and the bytes left over are then read
            // as the next element's head.
            std::size_t advance = 12 + std::size_t{size};
            if (!Element(type, m_Data + at + 12, size, advance))
                return false;
            at += advance;
        }
        return true;
    }

  private:
    bool Fail(const char* text) {
        if (m_Log != nullptr)
            m_Log->Log(LOG_ERR, "%s", text);
        return false;
    }
    // Returns true when the value is too wide, so here true means stop, the reverse of the other
    // helpers.
    bool Wide(std::uint32_t type, std::uint32_t size, std::uint32_t field) {
        if (size <= field)
            return false;
        if (m_Log != nullptr)
            m_Log->Log(LOG_ERR, kWideValue, type, size);
        return true;
    }
    // The latest band, or null before the first one.
    FTM_UNIFIED_CAL_BAND* Band() {
        return m_Record.bandCount > 0 ? &m_Record.bands[m_Record.bandCount - 1] : nullptr;
    }
    // The latest path of the latest band. It is null again after each new band until that band's
    // first path arrives.
    FTM_UNIFIED_CAL_PATH* Path() {
        FTM_UNIFIED_CAL_BAND* band = Band();
        return band != nullptr && band->pathCount > 0 ? &band->paths[band->pathCount - 1] : nullptr;
    }

    // One element of `size` (> 0) bytes at `d`; `advance` is set for the
    // types that move by what they consumed.
    bool Element(std::uint32_t type, const std::uint8_t* d, std::uint32_t size, std::size_t& advance) {
        switch (type) {
            case 2: {
                if (Wide(type, size, 2))
                    return false;
                if (m_Record.bandCount >= FTM_CAL_PATH_MAX_BANDS)
                    return Fail(kTooManyBands);
                FTM_UNIFIED_CAL_BAND& band = m_Record.bands[m_Record.bandCount];
                // Counting the band makes it the target of the elements that follow. Its own path
                // and IDC counts are not set here and rely on the zeroed record.
                m_Record.bandCount = static_cast<std::uint16_t>(m_Record.bandCount + 1);
                band.band = static_cast<std::uint16_t>(LowBytes(d, size));
                // NDR states start again at index 0 after a type 2, 3 or 4 element.
                m_NdrNext = 0;
                return true;
            }
            case 3:
            case 4:
            case 14:
            case 16:
                return BandElement(type, d, size, advance);
            case 5:
                if (Path() == nullptr)
                    return Fail(kNoBandOrPath);
                // All five words are read below, so the size must be exactly 10.
                if (size != 10)
                    return Fail(kBadRfmSize);
                {
                    FTM_UNIFIED_CAL_PATH& path = *Path();
                    path.rfmPathProperty.device = XRalGetLe16(d);
                    path.rfmPathProperty.signalPath = XRalGetLe16(d + 2);
                    path.rfmPathProperty.antennaPath = XRalGetLe16(d + 4);
                    path.rfmPathProperty.word3 = XRalGetLe16(d + 6);
                    path.rfmPathProperty.word4 = XRalGetLe16(d + 8);
                }
                advance = 12 + 10;
                return true;
            case 6:
            case 7:
            case 8:
            case 9:
            case 10:
            case 17:
                return PathElement(type, d, size, advance);
            case 15:
                return IdcRecords(d, size, advance);
            // An unknown type is logged and passed over by its full size, so it does not stop the
            // parse.
            default:
                if (m_Log != nullptr)
                    m_Log->Log(
                        LOG_ERR,
                        "FTM_UNIFIED_TX_RX_CAL_PATH_PROCESS_VERSION0_INFO(). Unsupported data type %d, skip.",
                        static_cast<int>(type));
                return true;
        }
    }

    // Handles the types that need a band but no path.
    bool BandElement(std::uint32_t type, const std::uint8_t* d, std::uint32_t size, std::size_t& advance) {
        FTM_UNIFIED_CAL_BAND* band = Band();
        if (band == nullptr)
            return Fail(kNoBand);
        switch (type) {
            case 3:
                if (Wide(type, size, 1))
                    return false;
                band->bandProperty = d[0];
                m_NdrNext = 0;
                return true;
            case 4:
                if (Wide(type, size, 2))
                    return false;
                if (band->pathCount >= FTM_CAL_PATH_MAX_PATHS)
                    return Fail(kTooManyPaths);
                // From here on Path() gives this new path, and the path elements that follow fill
                // it.
                band->pathCount = static_cast<std::uint16_t>(band->pathCount + 1);
                band->paths[band->pathCount - 1].pathId = static_cast<std::uint16_t>(LowBytes(d, size));
                m_NdrNext = 0;
                return true;
            case 14:
                if (Wide(type, size, 1))
                    return false;
                if (band->idcTypeCount >= FTM_CAL_PATH_MAX_IDC_TYPES)
                    return Fail(kTooManyIdcTypes);
                // The byte is stored before the count goes up; type 15 elements then fill this
                // entry's records.
                band->idcTypes[band->idcTypeCount].idcType = d[0];
                band->idcTypeCount = static_cast<std::uint8_t>(band->idcTypeCount + 1);
                return true;
            default:  // 16
                // Needs at least 8 bytes but uses just 8, and moves on by those alone.
                if (size < 8)
                    return Fail(kNotEnoughToParse);
                band->bandValues[0] = XRalGetLe32(d);
                band->bandValues[1] = XRalGetLe32(d + 4);
                advance = 12 + 8;
                return true;
        }
    }

    // Handles the types that describe the latest path, and fails if the latest band has none.
    bool PathElement(std::uint32_t type, const std::uint8_t* d, std::uint32_t size, std::size_t& advance) {
        FTM_UNIFIED_CAL_PATH* path = Path();
        if (path == nullptr)
            return Fail(kNoPathId);
        switch (type) {
            case 6:
                if (size != 5)
                    return Fail(kBadRfmSize);
                // One byte and a 32-bit value, unaligned in the data, hence the byte-wise read.
                path->pathByte = d[0];
                path->pathValue = XRalGetLe32(d + 1);
                advance = 12 + 5;
                return true;
            case 7:
                if (size != 2)
                    return Fail(kBadRfmSize);
                path->pathBytes[0] = d[1];
                path->pathBytes[1] = d[0];
                advance = 12 + 2;
                return true;
            case 8:
                if (Wide(type, size, 1))
                    return false;
                path->furtherPathByte = d[0];
                return true;
            case 9:
            case 10: {
                // A count byte followed by that many 16-bit ids: 3 ids need a size of 2 * 3 + 1 =
                // 7.
                const std::uint32_t count = d[0];
                if (size != 2 * count + 1)
                    return Fail(type == 9 ? kBadRxSize : kBadTxSize);
                // A count of 9 with the matching size of 19 passes the size check and is stopped
                // here, before it could write past the 8 entries.
                if (count > FTM_CAL_PATH_MAX_ASSOCIATED)
                    return Fail(kTooManyAssociated);
                // In the packed path associatedRx starts at byte 13, an odd address offset, so the
                // ids are written byte by byte instead of through a 16-bit pointer.
                std::uint8_t* paths = reinterpret_cast<std::uint8_t*>(path) +
                                      (type == 9 ? offsetof(FTM_UNIFIED_CAL_PATH, associatedRx)
                                                 : offsetof(FTM_UNIFIED_CAL_PATH, associatedTx));
                for (std::uint32_t i = 0; i < count; ++i)
                    XRalPutLe16(paths + 2 * i, XRalGetLe16(d + 1 + 2 * i));
                if (type == 9)
                    path->associatedRxCount = static_cast<std::uint8_t>(count);
                else
                    path->associatedTxCount = static_cast<std::uint8_t>(count);
                advance = 12 + 2 * std::size_t{count} + 1;
                return true;
            }
            default:  // 17
                return NdrState(*path, d, size, advance);
        }
    }

    // Stores one NDR state at the next free index of the path. Both length checks come before the
    // first write, so an element that is too short changes nothing.
    bool NdrState(FTM_UNIFIED_CAL_PATH& path, const std::uint8_t* d, std::uint32_t size,
                  std::size_t& advance) {
        // Only the first state of a series has an extra byte in front, which shifts its other
        // fields by one.
        const bool lead = m_NdrNext == 0;
        const std::uint32_t index = m_NdrNext;
        if (index >= FTM_CAL_PATH_MAX_NDR_STATES)
            return Fail(kTooManyNdr);
        const std::size_t at = lead ? 1 : 0;
        if (at + 12 > size)
            return Fail(kNotEnoughToParse);
        // The fixed part is 2 + 1 + 4 + 4 bytes and then this count, 12 in all, followed by the
        // counted bytes.
        const std::uint32_t count = d[at + 11];
        if (at + 12 + count > size)
            return Fail(kNotEnoughToParse);
        if (lead)
            path.ndrLeadByte = d[0];
        FTM_UNIFIED_NDR_STATE& state = path.ndrStates[index];
        state.value16 = XRalGetLe16(d + at);
        state.value8 = d[at + 2];
        state.valueA = XRalGetLe32(d + at + 3);
        state.valueB = XRalGetLe32(d + at + 7);
        // The record has room for 4 bytes, so a longer run is cut. With a count of 6, the first 4
        // are kept.
        const std::uint32_t kept = count < FTM_CAL_PATH_MAX_NDR_BYTES ? count : FTM_CAL_PATH_MAX_NDR_BYTES;
        state.byteCount = static_cast<std::uint8_t>(kept);
        std::memcpy(state.bytes, d + at + 12, kept);
        m_NdrNext = index + 1;
        // Steps over all counted bytes, also those not kept. A leading state with a count of 2
        // moves on by 12 + 1 + 12 + 2 = 27.
        advance = 12 + at + 12 + count;
        return true;
    }

    // Reads a 16-bit count and then that many records of 9 bytes plus 4 per value, into the latest
    // IDC type.
    bool IdcRecords(const std::uint8_t* d, std::uint32_t size, std::size_t& advance) {
        FTM_UNIFIED_CAL_BAND* band = Band();
        if (band == nullptr || band->idcTypeCount == 0)
            return Fail(kNoIdcType);
        FTM_UNIFIED_IDC_TYPE& idc = band->idcTypes[band->idcTypeCount - 1];
        if (size < 2)
            return Fail(kNotEnoughToParse);
        const std::uint32_t count = XRalGetLe16(d);
        if (count > FTM_CAL_PATH_MAX_IDC_RECORDS)
            return Fail(kTooManyIdcRecords);
        // A further element for the same IDC type replaces the earlier records instead of adding
        // to them.
        idc.recordCount = 0;
        std::size_t at = 2;
        for (std::uint32_t i = 0; i < count; ++i) {
            // Covers the fixed 9 bytes, the last of which is the value count read next. The values
            // can only be checked once that count is known.
            if (at + 9 > size)
                return Fail(kNotEnoughToParse);
            const std::uint32_t values = d[at + 8];
            if (values > FTM_CAL_PATH_MAX_IDC_VALUES)
                return Fail(kTooManyIdcValues);
            if (at + 9 + 4 * std::size_t{values} > size)
                return Fail(kNotEnoughToParse);
            FTM_UNIFIED_IDC_RECORD& record = idc.records[i];
            // Clears the reserved bytes, the unused values and whatever an earlier list left here.
            std::memset(&record, 0, sizeof record);
            record.valueA = XRalGetLe16(d + at);
            record.valueB = XRalGetLe16(d + at + 2);
            record.valueC = XRalGetLe32(d + at + 4);
            record.valueCount = static_cast<std::uint8_t>(values);
            for (std::uint32_t v = 0; v < values; ++v)
                record.values[v] = XRalGetLe32(d + at + 9 + 4 * v);
            at += 9 + 4 * std::size_t{values};
            // Raised after each finished record, so a failure further on leaves only complete
            // records counted.
            idc.recordCount = static_cast<std::uint16_t>(i + 1);
        }
        // Two records with 1 and 3 values take 2 + 13 + 21 = 36 bytes, which gives a step of 48.
        advance = 12 + at;
        return true;
    }

    const std::uint8_t* m_Data;
    std::size_t m_Length;
    FTM_UNIFIED_TX_RX_CAL_PATH_INFO& m_Record;
    DataLogFileHandler* m_Log;
    std::uint32_t m_NdrNext = 0;  // 0: the next NDR state is led by a byte
};

void LogError(DataLogFileHandler* log, const char* text) {
    if (log != nullptr)
        log->Log(LOG_ERR, "%s", text);
}

}  // namespace

bool XRal_ParseCalPathElements(const std::uint8_t* elements, std::size_t length,
                               FTM_UNIFIED_TX_RX_CAL_PATH_INFO& record, DataLogFileHandler* log) {
    // Null is accepted for empty data, which parse successfully. The record is not cleared here:
    // elements are added behind what its counts already cover.
    if (elements == nullptr && length > 0)
        return false;
    return ElementParser(elements, length, record, log).Run();
}

// Returns false if the answer's frame or its compression is wrong. True means that the two head
// words were read; the element parser's own result is not passed on, so the bands may end early.
bool XRal_DecodeCalPathAnswer(const std::uint8_t* payload, std::size_t length,
                              FTM_UNIFIED_TX_RX_CAL_PATH_INFO& record, DataLogFileHandler* log) {
    // The data start at byte 6, and their first byte is needed to tell the two forms apart.
    if (payload == nullptr || length < 7)
        return false;
    // The length counts 18 bytes beyond the data, so anything below 19 means no data; 1042 gives
    // 1024 bytes.
    const std::uint32_t total = XRalGetLe32(payload + 2);
    if (total < 19) {
        LogError(log, kBadLength);
        return false;
    }
    // Gives the parser the zero counts it needs. Refusals above this point leave the caller's
    // record untouched, later ones leave it zeroed.
    std::memset(&record, 0, sizeof record);
    const std::uint32_t size = total - 18;
    const std::uint8_t* data = payload + 6;
    const std::size_t available = length - 6;
    std::vector<std::uint8_t> inflated;
    const std::uint8_t* header = nullptr;
    // A zlib stream cannot start with a zero byte, so a non-zero one marks compressed data. In the
    // plain form this is the low byte of the head word.
    if (data[0] != 0) {
        // The size comes from the answer itself, so it is bounded before memory is reserved for
        // it.
        if (size > kMaxInflated) {
            LogError(log, kBadInflatedSize);
            return false;
        }
        try {
            inflated.resize(size);
        } catch (const std::bad_alloc&) {
            LogError(log, kBadInflatedSize);
            return false;
        }
        // Goes in as the room available and comes back as the bytes written; for inflated data,
        // size is the length after inflation.
        uLongf out = size;
        const int status =
            FTM_Sequencer_Adaptation_Uncompress(inflated.data(), &out, data, static_cast<uLong>(available));
        // An output shorter than announced is refused too, because the parser would otherwise read
        // the zero-filled rest as data.
        if (status != Z_OK || out != size) {
            LogError(log, kBadInflatedSize);
            return false;
        }
        if (size < 20) {
            LogError(log, kTooFewBytes);
            return false;
        }
        // The head word lies at byte 12 of inflated data but at byte 0 of plain data. The version
        // is at 16 and the elements start at 20 in both.
        header = inflated.data() + 12;
        data = inflated.data();
    } else {
        // Plain data must be there in full; bytes beyond the announced size are ignored.
        if (available < size) {
            LogError(log, kBadLength);
            return false;
        }
        if (size < 20) {
            LogError(log, kTooFewBytes);
            return false;
        }
        header = data;
    }
    record.headerWord = XRalGetLe32(header);
    record.version = XRalGetLe32(data + 16);
    // Only version 0 has its elements read. Any other version still returns true, with no bands in
    // the record.
    if (record.version == 0)
        XRal_ParseCalPathElements(data + 20, size - 20, record, log);
    return true;
}
