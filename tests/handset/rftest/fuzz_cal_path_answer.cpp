// Fuzz target of the calibration-path answer: the joined payload (u16, u32
// total length L, then L - 18 data bytes, plain when the first is 0, else a
// zlib stream that must inflate to exactly that many) is read as the rules
// read it. Refused: fewer than 7 bytes or L below 19 (the record untouched);
// plain data the payload does not hold whole, a stream that does not inflate
// to the length, or fewer than 20 data bytes (the record zeroed). Otherwise
// the header word and the version come from their places (0 and 16 of plain
// data, 12 and 16 of inflated data) and, for version 0, the elements from
// byte 20 fill the record as a plain reading of the element rules says
// (cal_path_fuzz_support.h); another version fills nothing else.
//
// Input: byte 0 the control: bit 0 the rest is deflated first and given as
// the data (the stream following a 6-byte head whose length says how long
// the inflated data are; bit 1 makes that length one byte short), bit 2 a
// text log with every level on. Then the payload (or the data to deflate).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <zlib.h>

#include "DataLogFileHandler.h"
#include "FTM_CalPathInfo.h"
#include "cal_path_fuzz_support.h"

namespace {

using cal_path_fuzz::Bytes;
using cal_path_fuzz::Require;

constexpr std::uint32_t kSentinel = 0x5EC0DE5E;
// Data the decoder refuses to inflate into (the record alone takes 44 MB).
constexpr std::uint32_t kMostInflated = 64u << 20;

std::uint32_t Le32(const std::uint8_t* at) {
    return std::uint32_t{at[0]} | (std::uint32_t{at[1]} << 8) | (std::uint32_t{at[2]} << 16) |
           (std::uint32_t{at[3]} << 24);
}

// The decoder's own record stays resident: the decoder zeroes it itself.
FTM_UNIFIED_TX_RX_CAL_PATH_INFO& Decoded() {
    static auto* record = new FTM_UNIFIED_TX_RX_CAL_PATH_INFO();
    return *record;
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
    Bytes payload;
    if ((control & 0x01u) != 0) {
        // A compressed answer around the rest of the input.
        uLongf deflated = compressBound(static_cast<uLong>(size - 1));
        Bytes stream(deflated);
        Require(compress(stream.data(), &deflated, data + 1, static_cast<uLong>(size - 1)) == Z_OK);
        stream.resize(deflated);
        const auto announced = static_cast<std::uint32_t>(size - 1 + 18 - ((control & 0x02u) != 0 ? 1 : 0));
        payload = {0, 0};
        cal_path_fuzz::Append(payload, announced, 4);
        payload.insert(payload.end(), stream.begin(), stream.end());
    } else {
        payload.assign(data + 1, data + size);
    }
    DataLogFileHandler* log = (control & 0x04u) != 0 ? &VerboseLog() : nullptr;

    // The payload in an area of exactly its size.
    const auto held = std::make_unique<std::uint8_t[]>(std::max<std::size_t>(payload.size(), 1));
    std::copy(payload.begin(), payload.end(), held.get());
    FTM_UNIFIED_TX_RX_CAL_PATH_INFO& record = Decoded();
    record.headerWord = kSentinel;
    record.version = kSentinel;
    record.bandCount = 1;
    const bool decoded = XRal_DecodeCalPathAnswer(held.get(), payload.size(), record, log);

    // The rules' reading.
    const std::size_t length = payload.size();
    if (length < 7 || Le32(held.get() + 2) < 19) {
        Require(!decoded && record.headerWord == kSentinel && record.version == kSentinel &&
                record.bandCount == 1);
        return 0;
    }
    const std::uint32_t dataSize = Le32(held.get() + 2) - 18;
    const std::uint8_t* plain = held.get() + 6;
    const std::size_t available = length - 6;
    Bytes inflated;
    const std::uint8_t* bytes = nullptr;
    bool good = false;
    if (plain[0] == 0) {
        good = available >= dataSize && dataSize >= 20;
        bytes = plain;
    } else if (dataSize <= kMostInflated) {
        inflated.resize(dataSize);
        uLongf out = dataSize;
        good = uncompress(inflated.data(), &out, plain, static_cast<uLong>(available)) == Z_OK &&
               out == dataSize && dataSize >= 20;
        bytes = inflated.data();
    }
    Require(decoded == good);
    if (!good) {
        Require(record.headerWord == 0 && record.version == 0 && record.bandCount == 0);
        return 0;
    }
    Require(record.headerWord == Le32(bytes + (plain[0] == 0 ? 0 : 12)) &&
            record.version == Le32(bytes + 16));
    cal_path_fuzz::RequireBounds(record);
    if (record.version != 0) {
        Require(record.bandCount == 0);
        return 0;
    }
    cal_path_fuzz::RequireHolds(record, cal_path_fuzz::ReadElements(bytes + 20, dataSize - 20));
    return 0;
}
