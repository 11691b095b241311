// The calibration-path answer: its decoding (payload, plain and zlib data,
// the version-0 elements and every bound of the record), and the query
// against the simulator, read also at the byte offsets the handset plug-in
// uses.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DataLogFileHandler.h"
#include "FTM_CalPathInfo.h"
#include "XRAL_Api.h"
#include "connected_ftm.h"
#include "kora/win32_time.h"

namespace {

using handset_test::Bytes;
using kora::sim::CalPathElement;
using kora::sim::CalPathProfile;
using kora::sim::PutLe16;
using kora::sim::PutLe32;

// PutLe16 appends to the vector it is given, so the low byte comes first: Le16(300) gives 2C 01.
Bytes Le16(std::uint16_t v) {
    Bytes b;
    PutLe16(b, v);
    return b;
}

// Joins the parts in the order given. Order matters to callers because the decoder attaches a
// property element to the band or path opened before it.
Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Data (header word, version, elements) as a joined payload, plain or deflated.
Bytes Payload(const Bytes& elements, bool compressed, std::uint32_t version = 0,
              std::uint32_t headerWord = 0x00AB1200) {
    // The 20-byte prefix has two layouts. Plain data holds the header word at 0 to 3, while data
    // to be deflated holds it at 12 to 15. The version is at 16 to 19 in both, and the remaining
    // bytes stay zero.
    Bytes data(20, 0);
    for (int i = 0; i < 4; ++i) {
        data[(compressed ? 12 : 0) + static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(headerWord >> (8 * i));
        data[16 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(version >> (8 * i));
    }
    data.insert(data.end(), elements.begin(), elements.end());
    Bytes payload;
    PutLe16(payload, 0);
    // The total counts 18 plus the length of the data before compression, even when a deflated
    // stream follows. Band(77) and Path(5) take 14 bytes each, so the data has 20 + 28 = 48 bytes
    // and the total is 66.
    PutLe32(payload, static_cast<std::uint32_t>(18 + data.size()));
    if (!compressed) {
        payload.insert(payload.end(), data.begin(), data.end());
        return payload;
    }
    // compressBound gives the largest size the stream can need. compress then replaces it with the
    // real size, and the vector is cut to that, so no stray zeros follow the stream in the
    // payload.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Bytes deflated(size);
    // A non-fatal check is required here, since the ASSERT macros of GoogleTest compile only in
    // functions that return void.
    EXPECT_EQ(compress(deflated.data(), &size, data.data(), static_cast<uLong>(data.size())), Z_OK);
    deflated.resize(size);
    payload.insert(payload.end(), deflated.begin(), deflated.end());
    return payload;
}

// An element of type 2 opens a new band, so the elements after it belong to this band until the
// next one comes.
Bytes Band(std::uint16_t band) {
    return CalPathElement(2, Le16(band));
}
// An element of type 4 opens a path inside the current band. Without a band before it there is
// nothing to attach it to.
Bytes Path(std::uint16_t id) {
    return CalPathElement(4, Le16(id));
}
// An NDR state: optionally led by a byte, then u16, u8, u32, u32, u8 k, k bytes.
Bytes Ndr(bool lead, std::uint16_t value, const Bytes& bytes = {}) {
    // Without the lead byte the fixed part is 2 + 1 + 4 + 4 + 1 = 12 bytes, and with it 13.
    // Ndr(true, v) with six further bytes is therefore an element of 19 bytes.
    Bytes data;
    if (lead)
        data.push_back(0x4C);
    PutLe16(data, value);
    data.push_back(0x08);
    PutLe32(data, 0x11);
    PutLe32(data, 0x22);
    // The count is one byte taken from the real length, so it agrees with the bytes that follow.
    // The decoder may still keep fewer than it announces.
    data.push_back(static_cast<std::uint8_t>(bytes.size()));
    data.insert(data.end(), bytes.begin(), bytes.end());
    return CalPathElement(17, data);
}
// One element carries all the records: a 16-bit count, then 9 bytes plus 4 for each value. A
// record's first field is its index and its values run from 100, so records[1].valueA is 1 and
// values[2] is 102. IdcRecords(1, 6) has 2 + 9 + 24 = 35 bytes.
Bytes IdcRecords(std::uint16_t count, std::uint8_t values) {
    Bytes data = Le16(count);
    for (std::uint16_t i = 0; i < count; ++i) {
        PutLe16(data, i);
        PutLe16(data, 2);
        PutLe32(data, 3);
        data.push_back(values);
        for (std::uint8_t v = 0; v < values; ++v)
            PutLe32(data, 100u + v);
    }
    return CalPathElement(15, data);
}
// The index goes to the callback so that repeated elements can differ, as the 63 bands numbered 0
// to 62 do. Callbacks that need identical elements ignore it.
Bytes Repeat(std::size_t times, const std::function<Bytes(std::size_t)>& make) {
    Bytes out;
    for (std::size_t i = 0; i < times; ++i) {
        const Bytes one = make(i);
        out.insert(out.end(), one.begin(), one.end());
    }
    return out;
}

// Calls the decoder directly, with no handset or connection, and gives it a log file of its own so
// that the tests can look for the line written when a parse stops.
class CalPathDecoding : public ::testing::Test {
  protected:
    CalPathDecoding() {
        // The log takes a Windows path, so the scratch file is named relative to the test root and
        // put under the C: drive. Log() reads the same file back by its real path, which works
        // only while both names lead to one place.
        const std::string relative =
            std::filesystem::relative(folder_ / "calpath.txt", kora_test::TestRoot());
        log_.SetFileName(("C:\\" + relative).c_str());
        log_.SetLevelMask(0xFFFF);
        log_.SetTextLogging(true);
        log_.StartLog();
    }
    // The file is read anew on each call, so a search made straight after a decode sees the line
    // that the decode wrote.
    std::string Log() const { return kora_test::ReadFileBytes(folder_ / "calpath.txt"); }

    // Declared before the log so that it is destroyed after it: members go in reverse order, and
    // the log must be finished before its folder is removed.
    kora_test::ScratchFolder folder_;
    DataLogFileHandler log_;
    // Kept on the heap because of its size. A band takes 707,026 bytes and 62 of them fit, which
    // makes over 43 million bytes, more than a usual thread stack holds.
    std::unique_ptr<FTM_UNIFIED_TX_RX_CAL_PATH_INFO> record_ =
        std::make_unique<FTM_UNIFIED_TX_RX_CAL_PATH_INFO>();
};

// Each failing payload breaks a single rule of the envelope, so the logged line shows which check
// refused it. A payload of six bytes ends where the data should begin and is refused with no line
// expected.
TEST_F(CalPathDecoding, ThePayloadGivesARecordOrFails) {
    const Bytes elements = Concat({Band(77), Path(5)});
    Bytes shortPlain = Payload(elements, false);
    shortPlain.pop_back();  // one byte fewer than the total announces
    Bytes lowTotal = Payload(elements, false);
    // Bytes 2 to 5 hold the total, low byte first. Setting them to 18 says that there is no data
    // at all, one below the smallest accepted total of 19.
    lowTotal[2] = 18;
    lowTotal[3] = lowTotal[4] = lowTotal[5] = 0;
    // The zlib stream begins at payload byte 6. Damage starts at byte 8 to leave its two-byte
    // header whole, so that the data still looks like zlib and fails while inflating.
    Bytes badStream = Payload(elements, true);
    for (std::size_t i = 8; i < badStream.size(); i += 2)
        badStream[i] ^= 0x33;
    Bytes wrongInflated = Payload(elements, true);
    // Raises the low byte of the total from 66 to 67. The stream still inflates to 48 bytes, but
    // the total now promises 49.
    wrongInflated[2] = static_cast<std::uint8_t>(wrongInflated[2] + 1);
    // Here the total, 18 + 19 = 37, agrees with the 19 data bytes present, so the length checks
    // pass. The version occupies data bytes 16 to 19 and its last byte is absent, which is what
    // must be caught.
    Bytes tooFew;
    PutLe16(tooFew, 0);
    PutLe32(tooFew, 18 + 19);
    tooFew.resize(6 + 19, 0);
    struct Case {
        const char* what;
        Bytes payload;
        bool result;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"plain", Payload(elements, false), true, nullptr},
        {"deflated", Payload(elements, true), true, nullptr},
        {"six bytes", Bytes(6, 0), false, nullptr},
        {"a total under 19", lowTotal, false, "Incorrect Response packet length ."},
        {"plain data shorter than the total", shortPlain, false, "Incorrect Response packet length ."},
        {"19 plain bytes: no version", tooFew, false, "Not enough response bytes to process ."},
        {"a stream that does not inflate", badStream, false, "Uncompressed data size incorrect ."},
        {"an inflated length other than the total", wrongInflated, false,
         "Uncompressed data size incorrect ."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Junk at the start of the record proves that the values checked below were written by
        // this decode and are not left over from the previous case.
        std::memset(record_.get(), 0x5C, 64);
        EXPECT_EQ(XRal_DecodeCalPathAnswer(c.payload.data(), c.payload.size(), *record_, &log_), c.result);
        if (c.result) {
            // The unary plus makes a promoted copy of the field. The macro takes its arguments by
            // reference, and the fields of this record can lie at odd offsets, as the first band
            // does at 21.
            EXPECT_EQ(+record_->headerWord, 0x00AB1200u);
            EXPECT_EQ(+record_->bandCount, 1);
            EXPECT_EQ(+record_->bands[0].band, 77);
            EXPECT_EQ(+record_->bands[0].pathCount, 1);
            EXPECT_EQ(+record_->bands[0].paths[0].pathId, 5);
        }
        if (c.line != nullptr) {
            EXPECT_NE(Log().find(std::string(",LOG_ERR,FTM_GET_UNIFIED_TX_RX_CAL_PATH_INFO(). ") + c.line),
                      std::string::npos)
                << c.line;
        }
    }
    // Another version: only the header word and the version.
    const Bytes v1 = Payload(elements, true, 1);
    // Version 1 still counts as a successful decode although its elements are not read.
    ASSERT_TRUE(XRal_DecodeCalPathAnswer(v1.data(), v1.size(), *record_, &log_));
    EXPECT_EQ(+record_->version, 1u);
    EXPECT_EQ(+record_->headerWord, 0x00AB1200u);
    // The payload does carry a band and a path, and the last case had put 0x5C over the start of
    // the record, so a zero here means that the count was cleared.
    EXPECT_EQ(+record_->bandCount, 0);
}

// Sends one stream with the element types mixed and follows each value to its field. An
// unsupported type must not stop the parse: the IDC elements and the second band come after type
// 12 and are still expected.
TEST_F(CalPathDecoding, ElementsFillTheirFields) {
    // The order is part of the test. The container's size, 12 + 2, is the header and data of the
    // band inside it, and the parser must go into it to find band 18. Types 9 and 10 start with a
    // count k followed by k 16-bit values, so 2, 7, 0, 8, 0 means 7 and 8. The last element opens
    // a second band from a single byte, which must be widened to 0x004E.
    const Bytes elements = Concat({
        CalPathElement(9, Bytes{}),            // zero size, before any band: skipped
        CalPathElement(11, 12 + 2, Band(18)),  // a container opens a band
        CalPathElement(3, Bytes{0x05}), CalPathElement(16, Concat({Bytes{1, 0, 0, 0}, Bytes{2, 0, 0, 0}})),
        Path(300), CalPathElement(5, Bytes{1, 0, 2, 0, 3, 0, 4, 0, 5, 0}),
        CalPathElement(9, Bytes{2, 7, 0, 8, 0}), CalPathElement(10, Bytes{1, 9, 0}),
        CalPathElement(7, Bytes{0x0A, 0x0B}), CalPathElement(8, Bytes{0x0C}),
        CalPathElement(6, Bytes{0x0D, 0x78, 0x56, 0x34, 0x12}), Ndr(true, 0x0101, {1, 2, 3, 4, 5, 6}),
        Ndr(false, 0x0202, {9}), CalPathElement(12, Bytes{1, 2, 3}), CalPathElement(14, Bytes{6}),
        IdcRecords(2, 3), CalPathElement(2, Bytes{0x4E}),  // a band value in one byte
    });
    const Bytes payload = Payload(elements, false);
    ASSERT_TRUE(XRal_DecodeCalPathAnswer(payload.data(), payload.size(), *record_, &log_));
    // Fatal, as are the other count checks below, because the lines after them read entries that
    // exist only if the count is right.
    ASSERT_EQ(+record_->bandCount, 2);
    const FTM_UNIFIED_CAL_BAND& band = record_->bands[0];
    EXPECT_EQ(+band.band, 18);
    EXPECT_EQ(+band.bandProperty, 5);
    EXPECT_EQ(+band.bandValues[0], 1u);
    EXPECT_EQ(+band.bandValues[1], 2u);
    ASSERT_EQ(+band.pathCount, 1);
    const FTM_UNIFIED_CAL_PATH& path = band.paths[0];
    EXPECT_EQ(+path.pathId, 300);
    // The ten bytes of type 5 are five 16-bit words, low byte first: 1, 2, 3, 4, 5. The fifth is
    // word4, counted from zero.
    EXPECT_EQ(+path.rfmPathProperty.device, 1);
    EXPECT_EQ(+path.rfmPathProperty.signalPath, 2);
    EXPECT_EQ(+path.rfmPathProperty.antennaPath, 3);
    EXPECT_EQ(+path.rfmPathProperty.word4, 5);
    EXPECT_EQ(+path.associatedRxCount, 2);
    EXPECT_EQ(+path.associatedRx[1], 8);
    EXPECT_EQ(+path.associatedTxCount, 1);
    EXPECT_EQ(+path.associatedTx[0], 9);
    EXPECT_EQ(+path.pathBytes[0], 0x0B);  // reversed
    EXPECT_EQ(+path.pathBytes[1], 0x0A);
    EXPECT_EQ(+path.furtherPathByte, 0x0C);
    EXPECT_EQ(+path.pathByte, 0x0D);
    EXPECT_EQ(+path.pathValue, 0x12345678u);
    EXPECT_EQ(+path.ndrLeadByte, 0x4C);
    EXPECT_EQ(+path.ndrStates[0].value16, 0x0101);
    EXPECT_EQ(+path.ndrStates[0].byteCount, 4);  // six bytes given, four kept
    EXPECT_EQ(+path.ndrStates[0].bytes[3], 4);
    EXPECT_EQ(+path.ndrStates[0].valueA, 0x11u);
    // The second state has no lead byte. Reading it correctly also shows that the parser moved on
    // by the size of the previous element and not by the four bytes it kept from it.
    EXPECT_EQ(+path.ndrStates[1].value16, 0x0202);
    EXPECT_EQ(+path.ndrStates[1].bytes[0], 9);
    ASSERT_EQ(+band.idcTypeCount, 1);
    EXPECT_EQ(+band.idcTypes[0].idcType, 6);
    ASSERT_EQ(+band.idcTypes[0].recordCount, 2);
    EXPECT_EQ(+band.idcTypes[0].records[1].valueA, 1);
    EXPECT_EQ(+band.idcTypes[0].records[1].valueCount, 3);
    EXPECT_EQ(+band.idcTypes[0].records[1].values[2], 102u);
    EXPECT_EQ(+record_->bands[1].band, 0x4E);
    EXPECT_NE(Log().find("Unsupported data type 12, skip."), std::string::npos);
}

// Going over a bound is not a failed decode: the function still returns true, keeps what it had
// read and logs why it stopped. A band numbered 999 after the faulty element shows whether the
// parse really ended there.
TEST_F(CalPathDecoding, EveryBoundEndsTheParseWithALoggedLine) {
    // Cases about path properties need an open band and an open path, or the order check would
    // stop them before the bound under test.
    const Bytes start = Concat({Band(1), Path(1)});
    struct Case {
        const char* what;
        Bytes elements;
        const char* line;
        // Set to false for the case of 11 stray bytes, since a band appended there would leave
        // more than 12 bytes and the short remainder would no longer exist.
        bool more = true;  // another band follows (it must never be reached)
    };
    // Each case oversteps one bound by as little as possible. One NDR state with a lead byte and
    // 32 without make 33. Nine receive paths come in 1 + 18 = 19 bytes, which fits 2k + 1, so the
    // count is refused and not the size. A count of 2 in three bytes fails the size rule, as five
    // are needed. The element announcing 40 bytes has only 1 + 14 behind it, even with the extra
    // band.
    const std::vector<Case> cases = {
        {"a 33rd NDR state",
         Concat({start, Ndr(true, 1), Repeat(32, [](std::size_t) { return Ndr(false, 2); })}),
         "Max number of NDR states exceeded ."},
        {"a 63rd band", Repeat(63, [](std::size_t i) { return Band(static_cast<std::uint16_t>(i)); }),
         "Number of bands received exceeds Max Number of bands supported ."},
        {"a 1,001st path",
         Concat({Band(1), Repeat(1001, [](std::size_t i) { return Path(static_cast<std::uint16_t>(i)); })}),
         "Number of paths received exceeds Max Number of paths supported ."},
        {"9 associated receive paths", Concat({start, CalPathElement(9, Concat({Bytes{9}, Bytes(18, 1)}))}),
         "Number of associated paths received exceeds Max Number supported ."},
        {"a size other than 2k + 1", Concat({start, CalPathElement(10, Bytes{2, 1, 0})}),
         "Incorrect FTM_RF_PATH_INFO_TX_RX_ASSOCIATED_TX_PROP data type size."},
        {"a 5th IDC type",
         Concat({Band(1), Repeat(5, [](std::size_t) { return CalPathElement(14, Bytes{1}); })}),
         "Number of IDC properties received exceeds Max Number of IDC Types."},
        {"1,001 IDC records", Concat({Band(1), CalPathElement(14, Bytes{1}), IdcRecords(1001, 0)}),
         "Number of IDC records received exceeds Max Number of IDC records supported ."},
        {"6 values in an IDC record", Concat({Band(1), CalPathElement(14, Bytes{1}), IdcRecords(1, 6)}),
         "Number of IDC values received exceeds Max Number of IDC values supported ."},
        {"a band value in 3 bytes", CalPathElement(2, Bytes{1, 2, 3}),
         "Data type 2 carries 3 bytes, more than its field holds ."},
        {"a path identifier in 4 bytes", Concat({Band(1), CalPathElement(4, Bytes{1, 2, 3, 4})}),
         "Data type 4 carries 4 bytes, more than its field holds ."},
        {"an RFM property of 9 bytes", Concat({start, CalPathElement(5, Bytes(9, 1))}),
         "Incorrect FTM_RF_PATH_INFO_TX_RX_RFM_PATH_PROP blob type size ."},
        {"an element running past the end", Concat({Band(1), CalPathElement(3, 40, Bytes{1})}),
         "Not enough Bytes to parse ."},
        {"fewer than 12 bytes left", Concat({Band(1), Bytes(11, 0)}), "Not enough Bytes to parse .", false},
        {"an NDR state longer than its element", Concat({start, CalPathElement(17, 6, Bytes(6, 0))}),
         "Not enough Bytes to parse ."},
        {"a path property before a path", Concat({Band(1), CalPathElement(7, Bytes{1, 2})}),
         "Cannot receive this data type ahead of band and path ID data type ."},
        {"an RFM property before a band", CalPathElement(5, Bytes(10, 1)),
         "Cannot receive this data type ahead of band data type or path type ."},
        {"a band property before a band", CalPathElement(3, Bytes{1}),
         "Cannot receive this data type ahead of band data type ."},
        {"IDC records before an IDC type", Concat({Band(1), IdcRecords(1, 1)}),
         "Cannot receive this data type ahead of band and IDC type data type ."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes elements = c.more ? Concat({c.elements, Band(999)}) : c.elements;
        // Sent deflated, so the bounds are checked on inflated data. The total is computed from
        // the same elements and the envelope is therefore valid.
        const Bytes payload = Payload(elements, true);
        EXPECT_TRUE(XRal_DecodeCalPathAnswer(payload.data(), payload.size(), *record_, &log_));
        EXPECT_NE(Log().find(std::string(",LOG_ERR,FTM_GET_UNIFIED_TX_RX_CAL_PATH_INFO(). ") + c.line),
                  std::string::npos)
            << c.line;
        EXPECT_LE(+record_->bandCount, FTM_CAL_PATH_MAX_BANDS);
        for (std::uint16_t b = 0; b < record_->bandCount; ++b)
            EXPECT_NE(+record_->bands[b].band, 999);
    }
}

// The query against the simulator over a pty.
class CalPathQuery : public handset_test::ConnectedFtm {
  protected:
    std::unique_ptr<FTM_RF_TEST_PROPERTY_LIST> request_ =
        handset_test::PropertyList({{0, 18}, {1, 1}, {13, 0xFFFF}});
    // Allocated separately for the same reason of size as in the decoding tests.
    std::unique_ptr<FTM_UNIFIED_TX_RX_CAL_PATH_INFO> record_ =
        std::make_unique<FTM_UNIFIED_TX_RX_CAL_PATH_INFO>();
};

// Reads each answer twice, through the declared fields and as raw bytes. A change in the record's
// packing or field order could keep the fields consistent and still break a reader that uses fixed
// offsets.
TEST_F(CalPathQuery, PlainAndDeflatedAnswersFillTheRecordAsTheProfileSays) {
    const CalPathProfile profile = CalPathProfile::Large(3, 4);
    ftm_.SetCalPathProfile(profile);
    for (const bool compressed : {true, false}) {
        SCOPED_TRACE(compressed);
        ftm_.SetCalPathCompressed(compressed);
        // Fills the whole record, so the zeros expected past the last path and the last band must
        // come from the query.
        std::memset(record_.get(), 0xEE, sizeof *record_);
        ASSERT_EQ(XRAL_FTM_GET_UNIFIED_TX_RX_CAL_PATH_INFO(handle_, request_.get(), record_.get()), 1);
        EXPECT_EQ(+record_->headerWord, profile.headerWord);
        ASSERT_EQ(+record_->bandCount, 3);
        const auto* raw = reinterpret_cast<const std::uint8_t*>(record_.get());
        // Builds the value from single bytes, which works at odd offsets and does not depend on
        // alignment.
        auto u16 = [raw](std::size_t at) { return static_cast<std::uint16_t>(raw[at] | (raw[at + 1] << 8)); };
        // As the handset plug-in reads it: the group count at 8, groups of
        // 707,026 bytes from 21 with their record count, records of 567
        // bytes from group offset 4.
        EXPECT_EQ(u16(8), 3);
        for (std::size_t b = 0; b < 3; ++b) {
            const CalPathProfile::Band& expected = profile.bands[b];
            const FTM_UNIFIED_CAL_BAND& band = record_->bands[b];
            EXPECT_EQ(+band.band, expected.band);
            EXPECT_EQ(+band.bandValues[1], expected.values[1]);
            // For b = 1 the group starts at 707,047, and its first two bytes are the path count.
            const std::size_t group = 21 + 707026 * b;
            EXPECT_EQ(u16(group), 4);
            for (std::size_t p = 0; p < 4; ++p) {
                const CalPathProfile::Path& want = expected.paths[p];
                // For b = 1 and p = 2 this is 707,047 + 4 + 1,134 = 708,185. These sizes are fixed
                // parts of the layout, whatever the number of paths filled.
                const std::size_t at = group + 4 + 567 * p;
                EXPECT_EQ(u16(at), want.rfm[0]);      // device
                EXPECT_EQ(u16(at + 2), want.rfm[1]);  // signal path
                EXPECT_EQ(u16(at + 4), want.rfm[2]);  // antenna path
                EXPECT_EQ(u16(at + 8), want.rfm[4]);
                // The same reversal as in the decoding test, where the bytes 0x0A, 0x0B are stored
                // as 0x0B, 0x0A.
                EXPECT_EQ(raw[at + 44], want.twoBytes[1]);  // antenna number: the byte sent second
                const FTM_UNIFIED_CAL_PATH& path = band.paths[p];
                EXPECT_EQ(+path.pathId, want.id);
                EXPECT_EQ(+path.associatedRxCount, want.associatedRx.size());
                EXPECT_EQ(+path.pathValue, want.pathValue);
                EXPECT_EQ(+path.ndrStates[1].valueB, want.ndr[1].valueB);
                EXPECT_EQ(+path.ndrStates[1].byteCount, want.ndr[1].bytes.size());
            }
            EXPECT_EQ(+band.idcTypes[0].records[0].values[2], expected.idc[0].records[0].values[2]);
            // Zeroed beyond what was filled.
            EXPECT_EQ(+band.paths[4].pathId, 0);
        }
        EXPECT_EQ(+record_->bands[3].band, 0);
    }
}

// Failures in transport or inflation make the query return 0, while bad elements inside a complete
// answer do not. The log lines of the three faults are checked together after the loop.
TEST_F(CalPathQuery, ALostOrShortAnswerFails) {
    struct Case {
        const char* what;
        kora::sim::FtmHandset::CalPathFault fault;
        bool compressed;
    };
    const Case cases[] = {
        {"a delayed packet cut short", kora::sim::FtmHandset::CalPathFault::ShortPacket, false},
        {"a stream that does not inflate", kora::sim::FtmHandset::CalPathFault::BadZlib, true},
        {"the last delayed packet never comes", kora::sim::FtmHandset::CalPathFault::MissingLastPacket, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ftm_.FaultCalPath(c.fault);
        ftm_.SetCalPathCompressed(c.compressed);
        // The 10-second wait for the delayed packets passes on a test clock.
        std::unique_ptr<kora::win32::ManualClock> clock;
        // The clock belongs to one pass of the loop and is destroyed at its end. It is made before
        // the query because the wait happens inside that call.
        if (c.fault == kora::sim::FtmHandset::CalPathFault::MissingLastPacket)
            clock = std::make_unique<kora::win32::ManualClock>(5000000);
        EXPECT_EQ(XRAL_FTM_GET_UNIFIED_TX_RX_CAL_PATH_INFO(handle_, request_.get(), record_.get()), 0);
    }
    // Elements whose sizes lie end the parse; the query still succeeds.
    ftm_.FaultCalPath(kora::sim::FtmHandset::CalPathFault::None);
    // The path element announces 5,000 bytes and carries two. Band 3 was complete before it and is
    // kept, while the path is not added, hence one band with no paths.
    ftm_.SetCalPathElements(Concat({Band(3), CalPathElement(4, 5000, Le16(1))}));
    EXPECT_EQ(XRAL_FTM_GET_UNIFIED_TX_RX_CAL_PATH_INFO(handle_, request_.get(), record_.get()), 1);
    EXPECT_EQ(+record_->bandCount, 1);
    EXPECT_EQ(+record_->bands[0].pathCount, 0);
    EXPECT_TRUE(LogHas(",LOG_ERR,FTM_GET_UNIFIED_TX_RX_CAL_PATH_INFO(). Not enough Bytes to parse ."));
    EXPECT_TRUE(LogHas("FTM_RF_SendAndWait() -- Timeout waiting for the last delayed response message"));
    EXPECT_TRUE(LogHas("Uncompressed data size incorrect ."));
    EXPECT_TRUE(LogHas("Incorrect Response packet length ."));
    // A null request or a null record gives 0, so callers get the ordinary failure result for
    // either.
    EXPECT_EQ(XRAL_FTM_GET_UNIFIED_TX_RX_CAL_PATH_INFO(handle_, nullptr, record_.get()), 0);
    EXPECT_EQ(XRAL_FTM_GET_UNIFIED_TX_RX_CAL_PATH_INFO(handle_, request_.get(), nullptr), 0);
}

}  // namespace
