// The NV store: its key order, entries, properties, VTNV items, the NV tool
// texts and the store slot of the RF-test object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DiagFtmCellular.h"
#include "NV_Storage.h"
#include "NV_ToolErrors.h"
#include "connected_ftm.h"
#include "kora_test/sha256.h"
#include "nv_fixtures.h"

namespace {

using NVItem_V2::CNVItem_V2;
using NVItem_V2::CNVRawData;
using NV_STORAGE::CNVStorage;

using nv_test::Item;

// What identifies an entry, in sort order. The two flags are left out because they take no part in
// telling keys apart.
struct KeyView {
    std::int32_t arrayIndex;
    std::int32_t number;
    std::string name;
    bool operator==(const KeyView&) const = default;
};
// Lets GoogleTest print a mismatch as array/number/name instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const KeyView& key) {
    return out << key.arrayIndex << "/" << key.number << "/" << key.name;
}

// Keeps the order in which the store iterates, so comparing the result with a list checks the
// sorting as well as the content.
std::vector<KeyView> Keys(CNVStorage& store) {
    std::vector<KeyView> keys;
    for (const auto& [key, data] : store.GetItems())
        keys.push_back({key.m_ArrayIndex, key.m_Number, key.m_Name});
    return keys;
}

TEST(NvStore, KeyOrderIsArrayNumberThenNameDescending) {
    // Items go in out of order, so the expected list can only come from sorting. Numbers rise as
    // signed values, with -1 before 5, while names fall: /ab comes before /a and the empty name is
    // last. With signed bytes 0xC0 would be negative and sort after /a.
    CNVStorage store;
    store.SetItem(Item(5, 2));
    store.SetItem(Item(5, 0, "/a"));
    store.SetItem(Item(5, 0, "/ab"));
    store.SetItem(Item(5, 0, "/b"));
    store.SetItem(Item(5, 0, "/\xC0"));  // bytes compare unsigned
    store.SetItem(Item(-1, 0, "/z"));
    store.SetItem(Item(20000, 0));
    store.SetItem(Item(5, 0));
    EXPECT_EQ(Keys(store), (std::vector<KeyView>{{0, -1, "/z"},
                                                 {0, 5, "/\xC0"},
                                                 {0, 5, "/b"},
                                                 {0, 5, "/ab"},
                                                 {0, 5, "/a"},
                                                 {0, 5, ""},
                                                 {0, 20000, ""},
                                                 {2, 5, ""}}));
}

TEST(NvStore, EntriesIgnoreFlagsAndLookUpsTakeTheFirstInKeyOrder) {
    CNVStorage store;
    EXPECT_TRUE(store.IsReady());
    // Array 2 is stored first, so a lookup that returns array 0 shows that key order decides and
    // not the order of insertion.
    store.SetItem(Item(5, 2, "", {2}));
    store.SetItem(Item(5, 0, "", {1}, 1, 0));
    // The same key with other flags: the data is replaced, the flags stay.
    store.SetItem(Item(5, 0, "", {9}, 0, 1));
    ASSERT_EQ(store.GetItems().size(), 2u);
    const auto& [key, data] = *store.GetItems().begin();
    EXPECT_EQ(key.m_Provisioning, 1);
    EXPECT_EQ(key.m_NvItemFile, 0);
    EXPECT_EQ(data, CNVRawData({9}));

    CNVRawData found;
    ASSERT_TRUE(store.GetItemData(5, found));
    EXPECT_EQ(found, CNVRawData({9}));  // array 0 before array 2
    // Filled with other values beforehand so that each field GetItemInfo sets can be seen. The
    // data comes back empty: this call describes the item, and GetItemData delivers its bytes.
    CNVItem_V2 info = Item(0, 0, "old", {1, 2, 3});
    ASSERT_TRUE(store.GetItemInfo(5, info));
    EXPECT_EQ(info.m_Number, 5);
    EXPECT_EQ(info.m_ArrayIndex, 0);
    EXPECT_EQ(info.m_Name, "");
    EXPECT_EQ(info.m_Provisioning, 1);
    EXPECT_TRUE(info.m_Data.empty());
    EXPECT_FALSE(store.GetItemData(6, found));
    EXPECT_FALSE(store.GetItemInfo(6, info));
}

TEST(NvStore, PropertiesNameAndClear) {
    CNVStorage store;
    // Starts with a byte in it to show that reading a property that was never set succeeds and
    // empties the block, rather than leaving old content behind.
    NVItem_V2::CBinaryData block{7};
    ASSERT_TRUE(store.GetProperty(NV_STORAGE::kFeatureMask, block));
    EXPECT_TRUE(block.empty());
    store.SetProperty(NV_STORAGE::kMobilePropertyInfo, {1, 2});
    ASSERT_TRUE(store.GetProperty(NV_STORAGE::kMobilePropertyInfo, block));
    EXPECT_EQ(block, NVItem_V2::CBinaryData({1, 2}));
    store.SetStorageName("12345678");
    store.SetItem(Item(1, 0));
    std::string name;
    store.GetStorageName(name);
    EXPECT_EQ(name, "12345678");
    // Clear drops the name, the items and the property blocks together.
    ASSERT_TRUE(store.Clear());
    store.GetStorageName(name);
    EXPECT_EQ(name, "");
    EXPECT_TRUE(store.GetItems().empty());
    store.GetProperty(NV_STORAGE::kMobilePropertyInfo, block);
    EXPECT_TRUE(block.empty());
}

TEST(NvStore, VtnvHeaderAndItemNumbers) {
    struct Case {
        CNVRawData data;
        bool vtnv;
    };
    // All eight bytes must be there and match: seven are too few, and a change in the first, fifth
    // or sixth byte is enough to fail.
    const Case cases[] = {
        {{0x56, 0x54, 0x4E, 0x56, 0x01, 0x00, 0x00}, false},
        {{0x56, 0x54, 0x4E, 0x56, 0x01, 0x00, 0x00, 0x00}, true},
        {{0x56, 0x54, 0x4E, 0x56, 0x02, 0x00, 0x00, 0x00}, false},
        {{0x56, 0x54, 0x4E, 0x56, 0x01, 0x01, 0x00, 0x00}, false},
        {{0x76, 0x54, 0x4E, 0x56, 0x01, 0x00, 0x00, 0x00}, false},
        {{}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.data.HasVtnvHeader(), c.vtnv);
        EXPECT_EQ(Item(1, 0, "", c.data).HasVtnvHeader(), c.vtnv);
    }
    CNVStorage store;
    const CNVRawData vtnv = cases[1].data;
    store.SetItem(Item(7, 1, "", vtnv));
    store.SetItem(Item(7, 0, "", vtnv));
    store.SetItem(Item(3, 0, "", cases[0].data));
    store.SetItem(Item(-1, 0, "/f", vtnv));
    // The 99 must vanish, since the call replaces the list. The result follows key order, -1 and
    // then 7 from array 0 and 7 from array 1, so a number found in two arrays is listed twice.
    // Item 3 has only seven bytes and is left out.
    std::vector<std::int32_t> numbers{99};
    ASSERT_TRUE(store.GetVtnvItemNumbers(numbers, false));
    EXPECT_EQ(numbers, (std::vector<std::int32_t>{-1, 7, 7}));
    ASSERT_TRUE(store.GetVtnvItemNumbers(numbers, true));
    EXPECT_TRUE(numbers.empty());
}

// The texts by a digest of the table as given (one per line, codes 0 to 30).
TEST(NvToolErrors, TextsByCode) {
    std::string all;
    for (int code = 0; code < static_cast<int>(kNvToolErrorCount); ++code) {
        // Stops the test on a null text, because building a string from it below would be
        // undefined.
        ASSERT_NE(NvToolErrorText(code), nullptr) << code;
        all += std::string(NvToolErrorText(code)) + "\n";
    }
    // The digest covers every character, so a change in spelling or spacing in one text fails
    // here. The two checks below name the odd spots that must stay as they are.
    EXPECT_EQ(kora_test::Sha256Hex(all), "126b0cc7bd61dae7ebe01be74ad7ff0c198fc4faec196c7f576b074eae7e2c1b");
    EXPECT_NE(std::string(NvToolErrorText(1)).find("MSMXL6"), std::string::npos);
    EXPECT_NE(std::string(NvToolErrorText(13)).find("load.  The"), std::string::npos);
    EXPECT_EQ(NvToolErrorText(-1), nullptr);
    EXPECT_EQ(NvToolErrorText(31), nullptr);
}

// A store that tells when it is freed.
class WatchedStore : public CNVStorage {
  public:
    // Keeps a reference, so the counter must outlive the store.
    explicit WatchedStore(int& freed) : freed_(freed) {}
    // The base destructor is virtual, so the count also rises when the store is freed through a
    // CNVStorage pointer.
    ~WatchedStore() override { ++freed_; }

  private:
    int& freed_;
};

class NvStoreSlot : public handset_test::ConnectedFtm {};

TEST_F(NvStoreSlot, TheRfTestObjectFreesItsStore) {
    DiagFtmCellular* cellular = XRal_GetDiagFtmCellular(handle_);
    ASSERT_NE(cellular, nullptr);
    EXPECT_EQ(NV_STORAGE::AttachedNvStore(*cellular), nullptr);
    int freed = 0;
    auto first = std::make_unique<WatchedStore>(freed);
    // Taken before the move, which leaves first empty. It serves only to compare addresses, as the
    // slot owns the store from then on.
    CNVStorage* held = first.get();
    NV_STORAGE::AttachNvStore(*cellular, std::move(first));
    EXPECT_EQ(NV_STORAGE::AttachedNvStore(*cellular), held);
    NV_STORAGE::AttachNvStore(*cellular, std::make_unique<WatchedStore>(freed));
    EXPECT_EQ(freed, 1);  // the one replaced
    // Releasing the contexts must free the store still attached, which brings the count to 2. The
    // cellular pointer is not used after this.
    XRal_ResourceManager::ReleaseAllContexts();
    EXPECT_EQ(freed, 2);
}

}  // namespace
