// The XML NV backup file: the written bytes of an empty store, records and
// sections, round trips, the tolerant and strict readers, and the faults the
// writer and reader mend.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "XNVK_File.h"
#include "kora/safe_file.h"
#include "kora_test/planted_files.h"
#include "kora_test/test_files.h"
#include "kora/msxml_sax.h"
#include "nv_fixtures.h"

namespace {

using NVItem_V2::CBinaryData;
using NVItem_V2::CNVRawData;
using NV_STORAGE::CNVStorage;
using nv_test::AttributesAt;
using nv_test::Item;

// The byte wraps at 256: with seed 5 the element at 251 is 0. A byte depends on seed and position,
// not on the size, so a shorter pattern is a prefix of a longer one with the same seed; the cut to
// 128 bytes is checked that way.
CNVRawData Pattern(std::size_t size, std::uint8_t seed) {
    CNVRawData data(size);
    for (std::size_t i = 0; i < size; ++i)
        data[i] = static_cast<std::uint8_t>(seed + i);
    return data;
}

// One entry as a comparable row: array, number, name, flags, data.
struct Row {
    std::int32_t arrayIndex;
    std::int32_t number;
    std::string name;
    int provisioning;
    int nvItemFile;
    std::vector<std::uint8_t> data;
    bool operator==(const Row&) const = default;
};
// Lets googletest print rows in failure messages. Of the data it shows the size alone, so two rows
// that differ just in their bytes print alike.
std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << row.arrayIndex << "/" << row.number << "/" << row.name << " p" << row.provisioning << " n"
               << row.nvItemFile << " (" << row.data.size() << " bytes)";
}
// Rows come out in the store's own key order, so comparing two lists also checks the order of the
// items.
std::vector<Row> Rows(CNVStorage& store) {
    std::vector<Row> rows;
    for (const auto& [key, data] : store.GetItems())
        rows.push_back({key.m_ArrayIndex, key.m_Number, key.m_Name, key.m_Provisioning, key.m_NvItemFile,
                        std::vector<std::uint8_t>(data.begin(), data.end())});
    return rows;
}

std::string Stream(const std::string& section, const std::string& list, const std::string& entry) {
    return "//Storage[@Name='" + section + "']/Storage[@Name='" + list + "']/Stream[@Name='" + entry + "']";
}

class XnvkFileTest : public ::testing::Test {
  protected:
    std::string Path(const std::string& name) const { return (folder_ / name).string(); }
    // Writes the store and reads the file into a new store.
    std::vector<Row> RoundTrip(CNVStorage& store) {
        // Each call reuses one file name, so a later trip overwrites the earlier file and a test
        // can inspect the last one as trip.xnvk. The checks are EXPECT because ASSERT cannot be
        // used in a function that returns a value.
        const std::string path = Path("trip.xnvk");
        EXPECT_TRUE(store.WriteXnvkFile(path));
        CNVStorage back;
        EXPECT_TRUE(back.ReadXnvkFile(path));
        return Rows(back);
    }
    kora_test::ScratchFolder folder_;
};

TEST_F(XnvkFileTest, AnEmptyStoreWritesTheWholeTreeByteForByte) {
    const std::string path = Path("empty.xnvk");
    CNVStorage store;
    ASSERT_TRUE(store.WriteXnvkFile(path));
    const std::string section = "\t\t\t\t<Storage Name=\"EFS_Dir\"/>\r\n\t\t\t\t<Storage Name=\"EFS_Data\"/>\r\n";
    // The root carries the path as passed in, so the expected text is put together at run time.
    // Length counts data bytes, not characters: the File_Version value has 18 characters for its 6
    // bytes.
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"Windows-1252\" standalone=\"yes\"?>\r\n"
        "<Storage Name=\"" + path + "\">\r\n"
        "\t<Storage Name=\"00000000\">\r\n"
        "\t\t<Storage Name=\"default\">\r\n"
        "\t\t\t<Storage Name=\"NV_NUMBERED_ITEMS\">\r\n"
        "\t\t\t\t<Stream Length=\"0\" Name=\"NV_ITEM_ARRAY\" Value=\"\"/>\r\n"
        "\t\t\t\t<Stream Length=\"0\" Name=\"NV_ITEM_ARRAY_SIM_1\" Value=\"\"/>\r\n"
        "\t\t\t\t<Stream Length=\"0\" Name=\"NV_ITEM_ARRAY_SIM_2\" Value=\"\"/>\r\n"
        "\t\t\t</Storage>\r\n"
        "\t\t\t<Storage Name=\"Provisioning_Item_Files\">\r\n" + section + "\t\t\t</Storage>\r\n"
        "\t\t\t<Storage Name=\"NV_Items\">\r\n" + section + "\t\t\t</Storage>\r\n"
        "\t\t\t<Storage Name=\"EFS_Backup\">\r\n" + section + "\t\t\t</Storage>\r\n"
        "\t\t\t<Stream Length=\"0\" Name=\"Mobile_Property_Info\" Value=\"\"/>\r\n"
        "\t\t\t<Stream Length=\"0\" Name=\"Feature_Mask\" Value=\"\"/>\r\n"
        "\t\t</Storage>\r\n"
        "\t</Storage>\r\n"
        "\t<Stream Length=\"6\" Name=\"File_Version\" Value=\"02 00 00 00 00 00 \"/>\r\n"
        "</Storage>\r\n";
    EXPECT_EQ(kora_test::ReadFileBytes(path), expected);
    // Writing asked for both property kinds, which the store now holds empty.
    CBinaryData block{1};
    // The block starts with one byte so that the empty result proves GetProperty cleared it.
    store.GetProperty(NV_STORAGE::kFeatureMask, block);
    EXPECT_TRUE(block.empty());
}

// The NV backup file is written through a temporary name and a rename: a
// link, a FIFO or a folder at its name is refused, never replaced or
// written through, and the write fails with the reason kept for the thread.
TEST_F(XnvkFileTest, ABackupNameWithSomethingPlantedIsRefused) {
    for (const kora_test::Planted planted : kora_test::AllPlanted()) {
        SCOPED_TRACE(kora_test::PlantedName(planted));
        const kora_test::PlantedFile plant(planted, folder_ / "backup.xnvk");
        CNVStorage store;
        // The reason outlives the call that set it, so it is cleared first; otherwise one from the
        // round before could satisfy the checks below.
        kora::files::ClearLastOpenError();
        {
            // Opening a FIFO can block until something opens its other end, so the guard encloses
            // just the write.
            const kora_test::HangGuard guard(5);
            EXPECT_FALSE(store.WriteXnvkFile(Path("backup.xnvk")));
        }
        EXPECT_TRUE(plant.Untouched());
        const std::string why = kora::files::LastOpenError();
        EXPECT_NE(why.find(Path("backup.xnvk")), std::string::npos) << why;
        EXPECT_NE(why.find(kora_test::PlantedReason(planted)), std::string::npos) << why;
        std::filesystem::remove(folder_ / "backup.xnvk");
        EXPECT_TRUE(std::filesystem::is_empty(folder_.Root()));  // no temporary file left
    }
}

TEST_F(XnvkFileTest, RecordsSectionsAndNames) {
    const std::string path = Path("items.xnvk");
    CNVStorage store;
    store.SetStorageName("1234567");  // shorter than 8 characters
    store.SetItem(Item(300, 1, "", Pattern(128, 0)));
    store.SetItem(Item(-1, 0, "/a/b", {0xAA}));
    store.SetItem(Item(-1, 0, "/a/b", {0xBB}, 1, 0));  // the same key: one entry, no flags
    store.SetItem(Item(-1, 0, "/p/b", {0xCC}, 1, 0));
    store.SetItem(Item(-1, 0, "/both", {0xDD}, 1, 1));  // both flags: in no section
    // These ten files and "/a/b" make eleven EFS entries, enough to show that entries are numbered
    // in hexadecimal: "/f9" is 00000000, "/f0" is 00000009 and "/a/b" is 0000000A.
    for (int i = 0; i < 10; ++i)
        store.SetItem(Item(-1, 0, "/f" + std::to_string(i), {static_cast<std::uint8_t>(i)}));
    ASSERT_TRUE(store.WriteXnvkFile(path));

    EXPECT_EQ(AttributesAt(path, "/Storage/Storage")[0].second, "00000000");
    const auto sim1 = AttributesAt(path, "//Stream[@Name='NV_ITEM_ARRAY_SIM_1']");
    ASSERT_EQ(sim1.size(), 3u);
    EXPECT_EQ(sim1[0], (std::pair<std::string, std::string>{"Length", "136"}));
    // Little-endian 16-bit fields: 88 00 is 136, the length of the record itself, 01 00 is the
    // array index, 2C 01 is 0x012C or 300, the item number, and 00 00 ends the 8 bytes before the
    // data. The 128 data bytes follow.
    EXPECT_EQ(sim1[2].second.substr(0, 24), "88 00 01 00 2C 01 00 00 ");
    EXPECT_EQ(sim1[2].second.size(), 3u * 136);
    // The EFS entries run in key order: names descending.
    EXPECT_EQ(AttributesAt(path, Stream("EFS_Backup", "EFS_Dir", "00000000")),
              (XmlAttributeList{{"Length", "11"}, {"Name", "00000000"}, {"Value", "01 00 01 01 00 00 00 00 2F 66 39 "}}));
    EXPECT_EQ(AttributesAt(path, Stream("EFS_Backup", "EFS_Dir", "0000000A"))[2].second,
              "01 00 01 01 00 00 00 00 2F 61 2F 62 ");
    // BB shows that the second SetItem for "/a/b" replaced the data, while its place in EFS_Backup
    // shows that the entry kept the first call's flags.
    EXPECT_EQ(AttributesAt(path, Stream("EFS_Backup", "EFS_Data", "0000000A")),
              (XmlAttributeList{{"Length", "1"}, {"Name", "0000000A"}, {"Value", "BB "}}));
    EXPECT_TRUE(AttributesAt(path, Stream("EFS_Backup", "EFS_Dir", "0000000B")).empty());
    // Path records in this section have no 8-byte header, unlike those in EFS_Backup, so the 4
    // bytes are just "/p/b".
    EXPECT_EQ(AttributesAt(path, Stream("Provisioning_Item_Files", "EFS_Dir", "00000000")),
              (XmlAttributeList{{"Length", "4"}, {"Name", "00000000"}, {"Value", "2F 70 2F 62 "}}));
    EXPECT_TRUE(AttributesAt(path, Stream("Provisioning_Item_Files", "EFS_Dir", "00000001")).empty());
    EXPECT_TRUE(AttributesAt(path, Stream("NV_Items", "EFS_Dir", "00000000")).empty());
}

TEST_F(XnvkFileTest, RoundTripOfEveryKindOfItem) {
    CNVStorage store;
    store.SetStorageName("ABCDEFGH12");
    store.SetItem(Item(1, 0, "", Pattern(128, 1)));
    store.SetItem(Item(300, 1, "", Pattern(128, 2)));
    store.SetItem(Item(77, 2, "", Pattern(128, 3)));
    store.SetItem(Item(8000, 0, "", Pattern(128, 4)));
    store.SetItem(Item(20000, 0, "", Pattern(300, 5)));
    store.SetItem(Item(-1, 0, "/nv/item_files/conf/a.conf", Pattern(40, 6), 0, 1));
    store.SetItem(Item(-1, 0, "/prov/p1", Pattern(3, 7), 1, 0));
    store.SetItem(Item(-1, 0, "/efs/b", {}));
    store.SetProperty(NV_STORAGE::kMobilePropertyInfo, {1, 2, 3});
    store.SetProperty(NV_STORAGE::kFeatureMask, {0xFF});
    const std::string path = Path("all.xnvk");
    ASSERT_TRUE(store.WriteXnvkFile(path));
    EXPECT_EQ(AttributesAt(path, "/Storage/Storage")[0].second, "ABCDEFGH12");

    CNVStorage back;
    back.SetItem(Item(1, 0, "", {0}));  // reading adds to what is there; the file's data wins
    ASSERT_TRUE(back.ReadXnvkFile(path));
    // Rows run by array index, then number, then descending name. Item 8000 comes back twice, once
    // from the numbered array and once from its EFS file, whereas 20000 returns only through the
    // file. Both were stored without a name; the one they have here is the file's path, which ends
    // in the number padded to eight digits.
    const std::vector<Row> expected = {
        {0, -1, "/prov/p1", 1, 0, Pattern(3, 7)},
        {0, -1, "/nv/item_files/conf/a.conf", 0, 1, Pattern(40, 6)},
        {0, -1, "/efs/b", 0, 0, {}},
        {0, 1, "", 0, 0, Pattern(128, 1)},
        {0, 8000, "/nv/item_files/rfnv/00008000", 0, 0, Pattern(128, 4)},
        {0, 8000, "", 0, 0, Pattern(128, 4)},
        {0, 20000, "/nv/item_files/rfnv/00020000", 0, 0, Pattern(300, 5)},
        {1, 300, "", 0, 0, Pattern(128, 2)},
        {2, 77, "", 0, 0, Pattern(128, 3)},
    };
    EXPECT_EQ(Rows(back), expected);
    CBinaryData block;
    back.GetProperty(NV_STORAGE::kMobilePropertyInfo, block);
    EXPECT_EQ(block, CBinaryData({1, 2, 3}));
    back.GetProperty(NV_STORAGE::kFeatureMask, block);
    EXPECT_EQ(block, CBinaryData({0xFF}));
    // A second trip gives the same items (the RFNV entries keep their paths).
    EXPECT_EQ(RoundTrip(back), expected);
}

// Array data is zero-padded or cut to 128 bytes; items of another array
// index, or numbered below -1, go into no array.
TEST_F(XnvkFileTest, ArrayRecordsAreAlways128DataBytes) {
    CNVStorage store;
    store.SetItem(Item(2, 0, "", {1, 2, 3}));
    store.SetItem(Item(3, 0, "", Pattern(200, 9)));
    store.SetItem(Item(10, 5, "", Pattern(128, 0)));
    store.SetItem(Item(9000, 3, "", {0x42}));
    store.SetItem(Item(-3, 0, "/neg", {0x43}));
    CNVRawData padded(128, 0);
    padded[0] = 1;
    padded[1] = 2;
    padded[2] = 3;
    const CNVRawData cut = Pattern(128, 9);
    // Four rows return from five items: item 10 at array index 5 is in no array and has no file.
    // Item 9000 at index 3 survives through its RFNV path but comes back at index 0, and -3 comes
    // back as -1, because the path record holds neither value.
    EXPECT_EQ(RoundTrip(store), (std::vector<Row>{{0, -1, "/neg", 0, 0, {0x43}},
                                                  {0, 2, "", 0, 0, padded},
                                                  {0, 3, "", 0, 0, cut},
                                                  {0, 9000, "/nv/item_files/rfnv/00009000", 0, 0, {0x42}}}));
    // Two records of 8 + 128 bytes, for items 2 and 3.
    EXPECT_EQ(AttributesAt(Path("trip.xnvk"), "//Stream[@Name='NV_ITEM_ARRAY']")[0].second, "272");
}

TEST_F(XnvkFileTest, FilesProducedElsewhereAreReadTolerantly) {
    // Unknown wrappers such as Other and Any are searched, but the inside of a Stream is not, so
    // the nested Feature_Mask stays unread. Among the numbered items the tag matters:
    // NV_ITEM_ARRAY under the tag Other is passed over; if read, it would have given item 0x1111
    // in array 0. Mobile_Property_Info and the EFS lists are found by Name under other tags.
    const std::string text =
        "<?xml version='1.0'?>\n"
        "<Storage Name='any'>\n"
        " <Stream Name='skipped'><X><Stream Name='Feature_Mask' Value='99'/></X></Stream>\n"
        " <Other Name='n'><Any>\n"
        "  <Storage Name='NV_NUMBERED_ITEMS'>\n"
        "   <Stream Name='NV_ITEM_ARRAY_SIM_2' Value='" + std::string(272, '0') + "'/>\n"
        "   <Stream Name='Other' Value='" + std::string(137 * 2, 'f') + "'/>\n"
        "   <Other Name='NV_ITEM_ARRAY' Value='" + std::string(272, '1') + "'/>\n"
        "   <Stream Name='NV_ITEM_ARRAY_SIM_1' Value='" + std::string(135 * 2, '2') + "'/>\n"
        "  </Storage>\n"
        "  <Tag Name='Mobile_Property_Info' Value='0x41,0x42 0x4'/>\n"
        "  <Storage Name='EFS_Backup'>\n"
        "   <A Name='EFS_Dir'><S Value='2f 61 '/><S Value='2F 62 '/></A>\n"
        "   <B Name='EFS_Data'><S Value='01 02'/></B>\n"
        "  </Storage>\n"
        " </Any></Other>\n"
        "</Storage>\n";
    const std::string path = folder_.Write("elsewhere.xnvk", text).string();
    CNVStorage store;
    ASSERT_TRUE(store.ReadXnvkFile(path));
    // Two records of zeros in SIM 2 (item 0), one 0xFF record in array 0
    // (number 0xFFFF) with its odd byte left over; the 135-byte SIM 1 value
    // holds no whole record; the EFS entry without data is skipped.
    const std::vector<Row> rows = Rows(store);
    ASSERT_EQ(rows.size(), 3u);
    // Path and data are paired by position: "2f 61" goes with "01 02", and the second path has no
    // partner.
    EXPECT_EQ(rows[0], (Row{0, -1, "/a", 0, 0, {1, 2}}));
    // 137 bytes hold one 136-byte record and a spare byte. The stream's unknown name puts it in
    // array 0, and the number is read unsigned, as 65535 and not -1.
    EXPECT_EQ(rows[1], (Row{0, 0xFFFF, "", 0, 0, std::vector<std::uint8_t>(128, 0xFF)}));
    // 272 digits are 136 bytes, one whole record. The array index 2 comes from the stream's name;
    // the index field inside the record is 0.
    EXPECT_EQ(rows[2], (Row{2, 0, "", 0, 0, std::vector<std::uint8_t>(128, 0)}));
    CBinaryData block;
    store.GetProperty(NV_STORAGE::kMobilePropertyInfo, block);
    EXPECT_EQ(block, CBinaryData({0x41, 0x42}));
    store.GetProperty(NV_STORAGE::kFeatureMask, block);
    EXPECT_TRUE(block.empty());

    CNVStorage untouched;
    untouched.SetItem(Item(1, 0));
    // A missing or malformed file counts as an empty one: the result is true and the store keeps
    // its item, so success alone does not tell a caller that anything was read.
    EXPECT_TRUE(untouched.ReadXnvkFile(Path("missing.xnvk")));
    EXPECT_TRUE(untouched.ReadXnvkFile(folder_.Write("bad.xnvk", "<Storage>").string()));
    EXPECT_EQ(untouched.GetItems().size(), 1u);
}

TEST(XnvkHex, TolerantBytes) {
    struct Case {
        const char* text;
        std::vector<std::uint8_t> bytes;
    };
    // The rows fit a scan that takes two adjacent hex digits as a byte and otherwise moves on one
    // character. In "0x41" the 0 has no digit after it and x is none, so 41 is left; in "ABC" the
    // C stays alone; "a b" gives nothing because the digits are apart.
    const Case cases[] = {
        {"02 00 ", {0x02, 0x00}}, {"0x02,0x00", {0x02, 0x00}}, {"0200", {0x02, 0x00}},
        {"0x41 0x42", {0x41, 0x42}}, {"ab CD", {0xAB, 0xCD}},  {"", {}},
        {"5", {}},                  {"ABC", {0xAB}},           {"a b", {}},
        {"0X41", {0x41}},           {"G1 2H 33", {0x33}},      {"x0x", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::vector<std::uint8_t>(NV_STORAGE::NvBytesFromHexText(c.text)), c.bytes) << c.text;
    EXPECT_EQ(NV_STORAGE::NvHexTextFromBytes(std::vector<std::uint8_t>{0x0A, 0xFF, 0x00}.data(), 3), "0A FF 00 ");
    EXPECT_EQ(NV_STORAGE::NvHexTextFromBytes(nullptr, 0), "");
}

TEST(XnvkHex, TextToNumber) {
    struct Case {
        const char* text;
        std::int32_t number;
    };
    // The all-upper and all-lower forms of true count, but "True" is 0. Digits are decimal despite
    // leading zeros, leading blanks are skipped, reading stops at the first other character, and
    // overflow ends at the 32-bit limits. The lowest one is written as a subtraction because
    // 2147483648 does not fit an int.
    const Case cases[] = {
        {"TRUE", 1},     {"true", 1},  {"True", 0},          {"FALSE", 0},          {"false", 0},
        {"00020000", 20000}, {"  42abc", 42}, {"-7", -7}, {"+8", 8}, {"", 0},
        {"abc", 0},      {"99999999999", 2147483647},        {"-99999999999", -2147483647 - 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NV_STORAGE::NvTextToNumber(c.text), c.number) << c.text;
}

std::string HexOf(const std::string& text) {
    return NV_STORAGE::NvHexTextFromBytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

TEST(XnvkPathRecords, Decoding) {
    struct Case {
        std::string record;
        std::string path;
        std::int32_t number;
    };
    const std::string header = "01 00 01 01 00 00 00 00 ";
    // The first byte decides: 0x0A, ten, still marks an 8-byte header to skip, while 0x0B already
    // belongs to the path. The number comes from the text after the RFNV folder and its slash:
    // "00020000" gives 20000, nothing after the slash gives 0, and without the slash it is -1. Of
    // 400 characters 301 are kept.
    const Case cases[] = {
        {header + HexOf("/a/b"), "/a/b", -1},
        {"0A 00 00 00 00 00 00 00 2F 61 ", "/a", -1},        // 10: a header
        {"0B 2F 61 ", "\x0B/a", -1},                           // 11: none
        {"2F 61 00 62 ", "/a", -1},                            // stops at a zero byte
        {"2f 61 ", "/a", -1},
        {"5", "", -1},                                          // one character
        {"01 00 01 01", "", -1},                                // a header cut short
        {HexOf("/nv/item_files/rfnv/00020000"), "/nv/item_files/rfnv/00020000", 20000},
        {header + HexOf("/nv/item_files/rfnv/00008000"), "/nv/item_files/rfnv/00008000", 8000},
        {HexOf("/nv/item_files/rfnv"), "/nv/item_files/rfnv", -1},  // the bare folder has no number
        {HexOf("/nv/item_files/rfnv/"), "/nv/item_files/rfnv/", 0},
        {HexOf(std::string(400, 'A')), std::string(301, 'A'), -1},
    };
    NV_STORAGE::CXNVK_Reader reader;
    for (const Case& c : cases) {
        std::int32_t number = 7;
        EXPECT_EQ(reader.DecodeEfsPath(c.record, number), c.path) << c.record;
        EXPECT_EQ(number, c.number) << c.record;
    }
    struct Bad {
        std::string record;
        const char* thrown;
    };
    // A wrong digit is reported in the first pair, in a later one and behind a header; unlike the
    // tolerant hex reader, decoding does not skip it.
    const Bad bad[] = {
        {"", NV_STORAGE::kNvMissingRawData},
        {"2G 61 ", NV_STORAGE::kNvNonHexRawData},
        {"2F 6G ", NV_STORAGE::kNvNonHexRawData},
        {header + "2F ZZ ", NV_STORAGE::kNvNonHexRawData},
    };
    for (const Bad& b : bad) {
        std::int32_t number = 0;
        // The reader throws plain C strings, which a handler for std::exception would not catch. A
        // record that decodes without throwing reaches ADD_FAILURE.
        try {
            reader.DecodeEfsPath(b.record, number);
            ADD_FAILURE() << b.record;
        } catch (const char* text) {
            EXPECT_STREQ(text, b.thrown) << b.record;
        }
    }
    EXPECT_STREQ(NV_STORAGE::kNvMissingRawData, "Expected raw byte data are missing.");
    EXPECT_STREQ(NV_STORAGE::kNvNonHexRawData,
                 "The raw data includes NON hex characters. The raw data must be 00 - FF (case insensitive).");
}

// A provisioning file without a name is written with an empty path record,
// which stops the read; what was read before stays.
TEST_F(XnvkFileTest, ABadPathRecordStopsTheReadAndKeepsWhatCameBefore) {
    CNVStorage store;
    store.SetItem(Item(5, 0, "", Pattern(128, 0)));
    store.SetItem(Item(-1, 0, "", {1}, 1, 0));
    store.SetItem(Item(-1, 0, "/later", {2}));
    const std::string path = Path("unnamed.xnvk");
    ASSERT_TRUE(store.WriteXnvkFile(path));
    EXPECT_EQ(AttributesAt(path, Stream("Provisioning_Item_Files", "EFS_Dir", "00000000")),
              (XmlAttributeList{{"Length", "0"}, {"Name", "00000000"}, {"Value", ""}}));
    CNVStorage back;
    try {
        back.ReadXnvkFile(path);
        ADD_FAILURE() << "no throw";
    } catch (const char* text) {
        EXPECT_STREQ(text, NV_STORAGE::kNvMissingRawData);
    }
    // Item 5 was read from the numbered items before the exception left ReadXnvkFile, and
    // "/later", in EFS_Backup, was not reached. The load is not undone, so a caller that catches
    // the text holds a partly filled store.
    EXPECT_EQ(Rows(back), (std::vector<Row>{{0, 5, "", 0, 0, Pattern(128, 0)}}));
}

TEST_F(XnvkFileTest, WriteFailuresAreReported) {
    CNVStorage store;
    store.SetItem(Item(5, 0));
    EXPECT_FALSE(store.WriteXnvkFile(Path("no-folder/x.xnvk")));
    {
        const nv_test::FailingClass failing(MSXML2::CLSID_DOMDocument60, "");
        EXPECT_FALSE(store.WriteXnvkFile(Path("x.xnvk")));
    }
    {
        const nv_test::FailingClass failing(MSXML2::CLSID_MXXMLWriter60, "");
        EXPECT_FALSE(store.WriteXnvkFile(Path("x.xnvk")));
    }
    EXPECT_TRUE(kora_test::ReadFileBytes(Path("x.xnvk")).empty());
    // With both guards gone the same store and path work, so the failed writes left nothing that
    // blocks a later one.
    EXPECT_TRUE(store.WriteXnvkFile(Path("x.xnvk")));
}

}  // namespace
