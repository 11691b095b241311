// Fuzz target of the NV backup file reader: any bytes, as a file a user
// hands in, are read into a store; the store is written back and that file
// read into a second store.
//
// Whatever the bytes, the read ends normally or with one of its two path
// record messages, and what it stored keeps the shapes the format allows: an
// array item is a number of 0 to 65535 in array 0, 1 or 2 with 128 data
// bytes and no name; a file item is in array 0 with one flag at most, a path
// of at most 301 characters without a zero byte and the number its RFNV path
// gives (-1 without one). The round trip must agree with the format as the
// test reads it: every item goes into the array of its index (number not -1
// and not above 8000; its data cut or padded to 128 bytes, its number to 16
// bits) and into the section of its flags (number below 0 or from 8000, not
// both flags), reading the section's path records back as the format decodes
// them, until an empty record stops the read, and the property blocks come
// back as they were.
#include <cctype>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "NV_Storage.h"
#include "XNVK_File.h"
#include "kora_test/test_files.h"
#include "kora_test/fuzz_require.h"

namespace {

using NVItem_V2::CBinaryData;
using NVItem_V2::CNVItem_V2;
using NVItem_V2::CNVRawData;
using NV_STORAGE::CNVStorage;

using kora_test::Require;

constexpr char kFolderName[] = "/nv/item_files/rfnv";
constexpr std::size_t kNumberAt = 20;  // after "/nv/item_files/rfnv/"

// A path's number as the format reads it: the words, else a signed decimal
// number after white space (0 without digits), held to 32 bits.
std::int32_t NumberOf(const std::string& text) {
    if (text == "TRUE" || text == "true")
        return 1;
    if (text == "FALSE" || text == "false")
        return 0;
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r')))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    long long value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        value = value * 10 + (text[at] - '0');
        if (value > 1LL << 32)
            value = 1LL << 32;
    }
    value = negative ? -value : value;
    return static_cast<std::int32_t>(value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : value);
}

std::int32_t PathNumber(const std::string& path) {
    if (path.find(kFolderName) == std::string::npos || path.size() < kNumberAt)
        return -1;
    return NumberOf(path.substr(kNumberAt));
}

void CheckShapes(CNVStorage& store) {
    for (const auto& [key, data] : store.GetItems()) {
        const bool file = !key.m_Name.empty() || key.m_Number == -1;
        if (!file) {
            Require(key.m_Number >= 0 && key.m_Number <= 0xFFFF);
            Require(key.m_ArrayIndex >= 0 && key.m_ArrayIndex <= 2);
            Require(data.size() == NV_STORAGE::kNvArrayDataSize);
            Require(key.m_Provisioning == 0 && key.m_NvItemFile == 0);
        } else {
            Require(key.m_ArrayIndex == 0);
            Require(key.m_Name.size() <= NV_STORAGE::kNvMaxPathLength);
            Require(key.m_Name.find('\0') == std::string::npos);
            Require(key.m_Number == PathNumber(key.m_Name));
            Require(key.m_Provisioning + key.m_NvItemFile <= 1);
        }
    }
}

// The store read back from a written store, as the format describes both
// sides; `stops` tells whether an empty path record ends the read.
struct Expected {
    std::vector<CNVItem_V2> items;  // in the order the reader meets them
    bool stops = false;
};

Expected WriteThenRead(CNVStorage& store) {
    Expected expected;
    std::vector<CNVItem_V2> arrays[3];
    // Provisioning_Item_Files, NV_Items, EFS_Backup, in the file's order;
    // an empty item stands for an empty path record.
    std::vector<std::optional<CNVItem_V2>> sections[3];
    for (const auto& [key, data] : store.GetItems()) {
        if (key.m_Number != -1 && key.m_Number <= NV_STORAGE::kNvLastArrayNumber && key.m_ArrayIndex >= 0 &&
            key.m_ArrayIndex <= 2) {
            CNVRawData record(data.begin(), data.end());
            record.resize(NV_STORAGE::kNvArrayDataSize, 0);
            arrays[key.m_ArrayIndex].emplace_back(key.m_Number & 0xFFFF, key.m_ArrayIndex, std::string(), 0, 0,
                                                  record);
        }
        if ((key.m_Number < 0 || key.m_Number >= NV_STORAGE::kNvFirstFileNumber) &&
            !(key.m_Provisioning != 0 && key.m_NvItemFile != 0)) {
            const int section = key.m_Provisioning != 0 ? 0 : key.m_NvItemFile != 0 ? 1 : 2;
            std::string path = key.m_Name;
            if (key.m_Number != -1) {
                char text[48];
                std::snprintf(text, sizeof text, "/nv/item_files/rfnv/%08d", static_cast<int>(key.m_Number));
                path = text;
            }
            std::string record = section == 0 ? std::string() : std::string("\x01\x00\x01\x01\x00\x00\x00\x00", 8);
            record += path;
            // Read back: a first byte of at most 10 announces the header.
            std::string rest = record;
            if (!record.empty() && static_cast<unsigned char>(record[0]) <= 10)
                rest = record.size() < 8 ? std::string() : record.substr(8);
            rest = rest.substr(0, rest.find('\0'));
            rest = rest.substr(0, NV_STORAGE::kNvMaxPathLength);
            if (record.empty()) {
                sections[section].emplace_back();
                continue;
            }
            sections[section].emplace_back(CNVItem_V2(PathNumber(rest), 0, rest, section == 0 ? 1 : 0,
                                                      section == 1 ? 1 : 0, CNVRawData(data.begin(), data.end())));
        }
    }
    for (const auto& array : arrays)
        expected.items.insert(expected.items.end(), array.begin(), array.end());
    for (const auto& section : sections) {
        for (const std::optional<CNVItem_V2>& item : section) {
            if (!item) {
                expected.stops = true;
                return expected;
            }
            expected.items.push_back(*item);
        }
    }
    return expected;
}

bool SameItems(CNVStorage& a, CNVStorage& b) {
    const auto& x = a.GetItems();
    const auto& y = b.GetItems();
    if (x.size() != y.size())
        return false;
    for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j) {
        if (i->first.m_Number != j->first.m_Number || i->first.m_ArrayIndex != j->first.m_ArrayIndex ||
            i->first.m_Name != j->first.m_Name || i->first.m_Provisioning != j->first.m_Provisioning ||
            i->first.m_NvItemFile != j->first.m_NvItemFile ||
            CBinaryData(i->second.begin(), i->second.end()) != CBinaryData(j->second.begin(), j->second.end()))
            return false;
    }
    return true;
}

// Reads the file; false when a path record stopped the read (with one of the
// two messages).
bool Read(CNVStorage& store, const std::string& path) {
    try {
        Require(store.ReadXnvkFile(path));
        return true;
    } catch (const char* message) {
        const std::string text = message;
        Require(text == NV_STORAGE::kNvMissingRawData || text == NV_STORAGE::kNvNonHexRawData);
        return false;
    }
}

// The files live in memory where the system has such a folder: the writer
// syncs every file it writes, which on a disk would set the pace.
std::filesystem::path ScratchBase() {
    std::error_code ignored;
    return std::filesystem::is_directory("/dev/shm", ignored) ? std::filesystem::path("/dev/shm")
                                                              : kora_test::TestRoot();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const kora_test::ScratchFolder folder(ScratchBase(), "fuzz-xnvk-");
    static const std::string handed = (folder / "handed.xnvk").string();
    static const std::string written = (folder / "written.xnvk").string();
    kora_test::WriteFileBytes(handed, std::string_view(reinterpret_cast<const char*>(data), size));

    CNVStorage first;
    (void)Read(first, handed);
    CheckShapes(first);

    Require(first.WriteXnvkFile(written));
    CNVStorage second;
    const bool whole = Read(second, written);
    const Expected expected = WriteThenRead(first);
    Require(whole == !expected.stops);
    CNVStorage model;
    for (const CNVItem_V2& item : expected.items)
        model.SetItem(item);
    Require(SameItems(second, model));
    CheckShapes(second);
    // The property blocks follow the sections in the file: a stopped read
    // never reaches them.
    for (const std::int32_t kind : {NV_STORAGE::kMobilePropertyInfo, NV_STORAGE::kFeatureMask}) {
        CBinaryData before;
        CBinaryData after;
        first.GetProperty(kind, before);
        second.GetProperty(kind, after);
        Require(after == (whole ? before : CBinaryData()));
    }
    return 0;
}
