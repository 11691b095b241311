// The NV store written to the handset simulator over a pseudo-terminal: the
// transfer-size query, NV writes, chunked RFNV writes and EFS puts in key
// order, and what the writer does when writes fail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DiagFtmCellular.h"
#include "NV_Storage.h"
#include "connected_ftm.h"
#include "nv_fixtures.h"

namespace {

using handset_test::Bytes;
using kora::sim::GetLe16;
using kora::sim::GetLe32;
using NVItem_V2::CNVRawData;
using NV_STORAGE::CNVStorage;
using nv_test::Item;

CNVRawData Pattern(std::size_t size, std::uint8_t seed) {
    CNVRawData data(size);
    for (std::size_t i = 0; i < size; ++i)
        data[i] = static_cast<std::uint8_t>(seed + 3 * i);
    return data;
}

// The NV traffic of a request as one line; empty for other requests.
std::string Describe(const Bytes& r) {
    if (r.size() >= 10 && r[0] == 0x4B && r[1] == 0x0B && r[2] == 0x24 && r[3] == 0x00) {
        const std::uint16_t command = GetLe16(r, 4);
        if (command == 633)
            return "transfer size";
        if (command == 632 && r.size() >= 15)
            return "rfnv " + std::to_string(GetLe16(r, 10)) + " piece " + std::to_string(GetLe16(r, 12)) +
                   (r[14] != 0 ? " more" : " first");
    }
    if (r.size() >= 8 && r[0] == 0x4B && r[1] == 0x30 && r[2] == 0x02 && r[3] == 0x00)
        return "nv " + std::to_string(GetLe16(r, 4)) + " context " + std::to_string(GetLe16(r, 6));
    if (r.size() >= 14 && r[0] == 0x4B && r[1] == 0x13 && r[2] == 0x26 && r[3] == 0x00) {
        const std::size_t length = GetLe32(r, 4);
        const std::size_t pathAt = 14 + length;
        if (pathAt < r.size())
            return "efs " + std::string(reinterpret_cast<const char*>(r.data() + pathAt));
    }
    return {};
}

class PhoneWriterTest : public handset_test::ConnectedFtm {
  protected:
    void SetUp() override {
        ConnectedFtm::SetUp();
        cellular_ = XRal_GetDiagFtmCellular(handle_);
        ASSERT_NE(cellular_, nullptr);
    }
    std::vector<std::string> NvTrafficSince(std::size_t mark) const {
        std::vector<std::string> lines;
        for (const Bytes& request : RequestsSince(mark)) {
            std::string line = Describe(request);
            if (!line.empty())
                lines.push_back(line);
        }
        return lines;
    }
    // True when some NV write of the transcript names item 0xFFFF.
    bool WroteItemFFFF() const {
        for (const Bytes& request : RequestsSince(0)) {
            if (Describe(request).rfind("nv 65535", 0) == 0)
                return true;
        }
        return false;
    }

    DiagFtmCellular* cellular_ = nullptr;
};

TEST_F(PhoneWriterTest, EveryEntryGoesInKeyOrderByItsKind) {
    ftm_.SetMaxTransferSize(2048);
    CNVStorage store;
    store.SetItem(Item(5, 0, "", Pattern(128, 1)));
    store.SetItem(Item(5, 2, "", Pattern(128, 2)));
    store.SetItem(Item(19999, 0, "", Pattern(128, 3)));
    store.SetItem(Item(20000, 0, "", Pattern(5000, 4)));
    store.SetItem(Item(20000, 1, "", Pattern(128, 5)));
    store.SetItem(Item(20001, 0, "/nv/item_files/rfnv/00020001", Pattern(10, 6)));
    store.SetItem(Item(-1, 0, "/nv/item_files/conf/x", Pattern(20, 7)));
    store.SetItem(Item(-1, 0, "/policyman/carrier_policy.xml", Pattern(30, 8)));
    store.SetItem(Item(-1, 0, "/nv/item_files/wcdma/rrc/ver", Pattern(4, 9)));
    const std::size_t mark = Mark();
    EXPECT_TRUE(store.WriteToPhone(cellular_));
    EXPECT_EQ(NvTrafficSince(mark), (std::vector<std::string>{
                                        "transfer size",
                                        "efs /policyman/carrier_policy.xml",
                                        "efs /nv/item_files/wcdma/rrc/ver",
                                        "efs /nv/item_files/conf/x",
                                        "nv 5 context 0",
                                        "nv 19999 context 0",
                                        "rfnv 20000 piece 2048 first",
                                        "rfnv 20000 piece 2048 more",
                                        "rfnv 20000 piece 904 more",
                                        "rfnv 20001 piece 10 first",
                                        "nv 20000 context 1",
                                        "nv 5 context 2",
                                    }));
    EXPECT_FALSE(WroteItemFFFF());
    // What the handset holds now.
    const auto bytes = [](const CNVRawData& data) { return Bytes(data.begin(), data.end()); };
    EXPECT_EQ(ftm_.RfnvItem(20000), bytes(Pattern(5000, 4)));
    EXPECT_EQ(model_.EfsFile("/policyman/carrier_policy.xml"), bytes(Pattern(30, 8)));
    EXPECT_EQ(model_.NvItem(19999), bytes(Pattern(128, 3)));
}

// A named file that sorts above the RFNV folder goes as a file; an entry
// with no name and no number is not written (never as item 0xFFFF) and
// makes the write fail, and the entries after it still go.
TEST_F(PhoneWriterTest, AnEntryWithoutNumberOrNameIsNotWritten) {
    CNVStorage store;
    store.SetItem(Item(-1, 0, "", {1}));
    store.SetItem(Item(-1, 0, "/nv/item_files/rfnv/abc", {2}));
    store.SetItem(Item(7, 0, "", Pattern(128, 1)));
    const std::size_t mark = Mark();
    EXPECT_FALSE(store.WriteToPhone(cellular_));
    EXPECT_EQ(NvTrafficSince(mark), (std::vector<std::string>{"transfer size", "nv 7 context 0"}));
    EXPECT_FALSE(WroteItemFFFF());
    EXPECT_TRUE(LogHas("NV item without a number (no name) is not written"));
}

// Without a positive transfer size no RFNV item can be sent: those fail at
// once, the others are still written, and the result says so.
TEST_F(PhoneWriterTest, RfnvItemsFailWithoutATransferSize) {
    CNVStorage store;
    store.SetItem(Item(20000, 0, "", Pattern(100, 1)));
    store.SetItem(Item(30000, 0, "", Pattern(100, 2)));
    store.SetItem(Item(8, 1, "", Pattern(128, 3)));
    store.SetItem(Item(-1, 0, "/a", {4}));
    for (const bool failQuery : {false, true}) {
        if (failQuery)
            model_.FaultNegativeAnswer(0x13, 1);  // the query's answer
        else
            ftm_.SetMaxTransferSize(0);
        const std::size_t mark = Mark();
        EXPECT_FALSE(store.WriteToPhone(cellular_));
        EXPECT_EQ(NvTrafficSince(mark),
                  (std::vector<std::string>{"transfer size", "efs /a", "nv 8 context 1"}))
            << (failQuery ? "failed query" : "size 0");
    }
}

TEST_F(PhoneWriterTest, FailedWritesAreReportedAndTheRestStillGoes) {
    CNVStorage store;
    store.SetItem(Item(-1, 0, "/big", CNVRawData(1025, 1)));  // the EFS put takes 1,024 bytes at most
    store.SetItem(Item(-1, 0, "/a", {4}));
    store.SetItem(Item(9, 0, "", Pattern(128, 3)));
    const std::size_t mark = Mark();
    EXPECT_FALSE(store.WriteToPhone(cellular_));
    EXPECT_EQ(NvTrafficSince(mark), (std::vector<std::string>{"transfer size", "efs /a", "nv 9 context 0"}));
    // A handset that answers NV writes with a status other than 0.
    CNVStorage one;
    one.SetItem(Item(9, 0, "", Pattern(128, 3)));
    EXPECT_TRUE(one.WriteToPhone(cellular_));
    model_.AddScript({kora::sim::RequestPattern{{0x4B, 0x30, 0x02, 0x00}},
                      {kora::sim::OutPacket{[] {
                          Bytes answer{0x4B, 0x30, 0x02, 0x00, 9, 0, 0, 0};
                          answer.resize(8 + 128, 0);
                          answer.push_back(5);  // status: inactive
                          answer.push_back(0);
                          return answer;
                      }()}},
                      -1});
    EXPECT_FALSE(one.WriteToPhone(cellular_));
}

TEST_F(PhoneWriterTest, AnEmptyStoreStillAsksForTheTransferSize) {
    CNVStorage store;
    const std::size_t mark = Mark();
    EXPECT_TRUE(store.WriteToPhone(cellular_));
    EXPECT_EQ(NvTrafficSince(mark), (std::vector<std::string>{"transfer size"}));
    NV_STORAGE::CNV_Phone_Writer writer;
    EXPECT_FALSE(writer.Write(nullptr, &store));
    EXPECT_FALSE(writer.Write(cellular_, nullptr));
    EXPECT_FALSE(store.WriteToPhone(nullptr));
}

}  // namespace
