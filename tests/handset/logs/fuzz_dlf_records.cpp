// Fuzz target of the binary packet log: any packets, written through the
// connection's logging calls into a file in a scratch folder, give a file
// that is exactly the records a reference written here builds from the record
// layouts: each record frames what it was given (the packet, cut at 13,312
// bytes; a log item as its own header says; a PKR or PKR4 message as its
// extended-message conversion), with the PC clock's time stamp or the
// handset's. A call reports true exactly when it appended its record; a packet
// that cannot make a record, and a closed log, write nothing.
//
// Input: operations, each a byte, a 16-bit length (little-endian) and that
// many bytes (what the input lacks is zero). Bit 7 of the byte reopens the log
// first (the file starts over), bit 6 closes it first; bits 0-2 choose the
// call: 0 request, 1 response, 2 asynchronous packet, 3 event record, 4 the
// header record (three NUL-separated texts: build, product, date; the versions
// from the first bytes), 5 moves the clock on by the u32 of the bytes in
// seconds, 6 an asynchronous packet with a negative length, 7 an event record
// with a negative length.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DataLogFileHandler.h"
#include "kora/win32_time.h"
#include "kora_test/test_files.h"
#include "kora_test/fuzz_require.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

using kora_test::Require;

constexpr std::size_t kPayloadMax = 13312;
// 1980-01-05 23:59:58 UTC: the first stamps are before the epoch of the
// stamps (which count from 1980-01-06 00:00:00 UTC).
constexpr std::int64_t kStartWallMs = 315964798000LL;
constexpr std::int64_t kEpochSeconds = 315964800LL;
// The clock moves on by at most about 500 years in one input.
constexpr std::uint64_t kMostSeconds = 500ull * 366 * 86400;

std::uint64_t Le(const Bytes& p, std::size_t at, int width) {
    std::uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | p[at + static_cast<std::size_t>(i)];
    return value;
}
void PutLe(Bytes& out, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

struct Scratch : kora_test::DriveCFile {
    Scratch() : DriveCFile("fuzz-dlf-root-", "packets.dlf") {}
};

// The records the calls should have written since the last open.
struct Reference {
    bool open = true;
    std::uint64_t seconds = 0;  // the clock's advance
    Bytes file;

    std::uint64_t PcStamp() const {
        const std::int64_t now = kStartWallMs / 1000 + static_cast<std::int64_t>(seconds);
        const std::int64_t since = std::max<std::int64_t>(now - kEpochSeconds, 0);
        return static_cast<std::uint64_t>(since) * 800u << 16;
    }
    // What the call should return.
    bool Record(std::uint16_t code, std::uint64_t stamp, const std::uint8_t* payload, std::size_t length) {
        if (!open)
            return false;
        length = std::min(length, kPayloadMax);
        PutLe(file, 12 + length, 2);
        PutLe(file, code, 2);
        PutLe(file, stamp, 8);
        file.insert(file.end(), payload, payload + length);
        return true;
    }

    // The extended-message payload of a PKR (0x92) or PKR4 (0x99) message;
    // empty when the packet lacks a field it announces.
    static Bytes Conversion(const Bytes& p) {
        Bytes out;
        char text[200];
        int textLength = 0;
        if (p[0] == 0x92) {
            if (p.size() < 24 || p.size() < 24 + 4 * std::size_t{p[2]})
                return out;
            const std::size_t n = p[2];
            out.assign(p.begin(), p.begin() + 20);
            out[0] = 0x79;
            out.insert(out.end(), p.begin() + 24, p.begin() + static_cast<long>(24 + 4 * n));
            textLength = std::snprintf(text, sizeof text, "PKR MSG: Hash <%llx>",
                                       static_cast<unsigned long long>(Le(p, 20, 4)));
        } else {
            if (p.size() < 18)
                return out;
            const std::size_t n = std::min<std::size_t>(p[2] & 0x0F, 10);
            const std::size_t width = p[2] >> 4;
            if (p.size() < 18 + n * width)
                return out;
            out = {0x79, p[1], static_cast<std::uint8_t>(n), p[3]};
            out.insert(out.end(), p.begin() + 4, p.begin() + 12);
            out.resize(20, 0);
            for (std::size_t i = 0; i < n; ++i)
                PutLe(out, width <= 4 ? Le(p, 18 + i * width, static_cast<int>(width)) : 0, 4);
            textLength = std::snprintf(
                text, sizeof text,
                "`PKR4 MSG: GUID <00000000-0000-0000-0000-00000000%04llx> Hash <%08llx> "
                "not found.",
                static_cast<unsigned long long>(Le(p, 16, 2)), static_cast<unsigned long long>(Le(p, 12, 4)));
        }
        out.insert(out.end(), text, text + textLength);
        return out;
    }

    bool Async(const Bytes& p) {
        if (p.empty())
            return false;
        switch (p[0]) {
            case 0x10: {
                // The log item: its length counts its 12 header bytes (from
                // packet byte 4), its payload from packet byte 16.
                if (p.size() < 4)
                    return false;
                const std::size_t item = Le(p, 2, 2);
                if (item < 12 || item - 12 > kPayloadMax || 16 + (item - 12) > p.size())
                    return false;
                if (!open)
                    return false;
                PutLe(file, item, 2);
                file.insert(file.end(), p.begin() + 6, p.begin() + 16 + static_cast<long>(item - 12));
                return true;
            }
            case 0x1F:
                return Record(0x1FEC, PcStamp(), p.data(), p.size());
            case 0x79:
                return p.size() >= 12 && Record(0x1FEB, Le(p, 4, 8), p.data(), p.size());
            case 0x92:
            case 0x99: {
                const Bytes payload = Conversion(p);
                return !payload.empty() && Record(0x1FEB, Le(payload, 4, 8), payload.data(), payload.size());
            }
            default:
                return false;
        }
    }
};

// The next NUL-terminated text from `at` (the rest when no NUL follows).
std::string Text(const Bytes& p, std::size_t& at) {
    const std::size_t start = std::min(at, p.size());
    std::size_t end = start;
    while (end < p.size() && p[end] != 0)
        ++end;
    at = end + 1;
    return std::string(p.begin() + static_cast<long>(start), p.begin() + static_cast<long>(end));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Scratch scratch;
    kora::win32::ManualClock clock(0, kStartWallMs);
    auto log = std::make_unique<DataLogFileHandler>();
    Require(log->StartDLF(scratch.windowsName.c_str()));
    Reference expected;

    std::size_t at = 0;
    Bytes p;
    while (at + 3 <= size) {
        const std::uint8_t op = data[at];
        const std::size_t length = data[at + 1] | (std::size_t{data[at + 2]} << 8);
        at += 3;
        const std::size_t given = std::min(length, size - at);
        p.assign(data + at, data + at + given);
        p.resize(length, 0);
        at += given;
        const int n = static_cast<int>(p.size());

        if ((op & 0x80) != 0) {
            Require(log->StartDLF(scratch.windowsName.c_str()));
            expected.open = true;
            expected.file.clear();
        }
        if ((op & 0x40) != 0) {
            log->StopDLF();
            expected.open = false;
        }
        Require(log->IsDLFOpen() == expected.open);
        switch (op & 0x07) {
            case 0:
                Require(log->LogRequestPacket(p.data(), n) ==
                        expected.Record(0x1FEA, expected.PcStamp(), p.data(), p.size()));
                break;
            case 1:
                Require(log->LogResponsePacket(p.data(), n) ==
                        expected.Record(0x1FF0, expected.PcStamp(), p.data(), p.size()));
                break;
            case 2:
                Require(log->LogAsyncPacket(p.data(), n) == expected.Async(p));
                break;
            case 3:
                Require(log->LogEventRecord(p.data(), n) ==
                        expected.Record(0x1FFB, expected.PcStamp(), p.data(), p.size()));
                break;
            case 4: {
                p.resize(std::max<std::size_t>(p.size(), 4), 0);
                std::size_t textAt = 4;
                const std::string build = Text(p, textAt);
                const std::string product = Text(p, textAt);
                const std::string date = Text(p, textAt);
                const auto major = static_cast<std::uint16_t>(Le(p, 0, 2));
                const auto minor = static_cast<std::uint16_t>(Le(p, 2, 2));
                Bytes header(152, 0);
                header[0] = static_cast<std::uint8_t>(major);
                header[1] = static_cast<std::uint8_t>(major >> 8);
                header[2] = static_cast<std::uint8_t>(minor);
                header[3] = static_cast<std::uint8_t>(minor >> 8);
                std::copy_n(build.begin(), std::min<std::size_t>(build.size(), 7), header.begin() + 4);
                std::copy_n(product.begin(), std::min<std::size_t>(product.size(), 16), header.begin() + 12);
                const std::string tag = "72-V7862-1";
                std::copy(tag.begin(), tag.end(), header.begin() + 29);
                std::copy_n(date.begin(), std::min<std::size_t>(date.size(), 18), header.begin() + 53);
                Require(log->WriteDLFHeader(major, minor, build.c_str(), product.c_str(), date.c_str()) ==
                        expected.Record(0x1FFD, expected.PcStamp(), header.data(), header.size()));
                break;
            }
            case 5: {
                p.resize(std::max<std::size_t>(p.size(), 4), 0);
                const std::uint64_t seconds = Le(p, 0, 4);
                if (expected.seconds + seconds <= kMostSeconds) {
                    clock.Advance(seconds * 1000);
                    expected.seconds += seconds;
                }
                break;
            }
            case 6:
                Require(!log->LogAsyncPacket(p.data(), -1 - n));
                break;
            default:
                Require(!log->LogEventRecord(p.data(), -1 - n));
                break;
        }
    }
    log->StopDLF();
    const std::string written = kora_test::ReadFileBytes(scratch.file);
    Require(written.size() == expected.file.size() &&
            std::equal(written.begin(), written.end(), expected.file.begin(),
                       [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
    return 0;
}
