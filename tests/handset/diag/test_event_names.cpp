// The diagnostic event names: the table by its count, order, checksum and
// examples, and the lookup by the low 16 bits of an id.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "EventNames.h"

namespace {

std::string Name(std::int32_t id) {
    char buffer[256];
    std::memset(buffer, 'x', sizeof buffer);
    XRal_GetEventName(id, buffer);
    return buffer;
}

TEST(EventNames, TheTableHas1120EntriesInStrictIdOrderMatchingItsChecksum) {
    std::size_t count = 0;
    const XRalEventName* table = XRal_EventNameTable(count);
    ASSERT_EQ(count, 1120u);
    // FNV-1a (64-bit) over "id name\n" for every entry in order.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    auto add = [&](const std::string& text) {
        for (unsigned char c : text) {
            hash ^= c;
            hash *= 0x100000001b3ull;
        }
    };
    int prefixed = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) {
            EXPECT_LT(table[i - 1].m_Id, table[i].m_Id);
        }
        EXPECT_LT(std::strlen(table[i].m_Name), 255u);
        prefixed += std::strncmp(table[i].m_Name, "EVENT_", 6) == 0;
        add(std::to_string(table[i].m_Id) + " " + table[i].m_Name + "\n");
    }
    EXPECT_EQ(hash, 0x2319bd8ce0ce2a78ull);
    EXPECT_EQ(prefixed, 1116);  // all but the four TDSCDMA_RRC_ events
    EXPECT_EQ(table[0].m_Id, 0);
    EXPECT_EQ(table[count - 1].m_Id, 9999);
}

TEST(EventNames, LookupByTheLowSixteenBits) {
    const std::pair<std::int32_t, const char*> cases[] = {
        {256, "EVENT_BAND_CLASS_CHANGE"},
        {65536 + 256, "EVENT_BAND_CLASS_CHANGE"},
        {1, "EVENT_NOT_FOUND_IN_BRIX_LIST"},
        {700, "EVENT_PLOM_UNDEFINED_700"},
        {647, "EVENT_PLOM_UNDEFINED_647"},
        {656, "EVENT_PLOM_USER_656"},
        {960, "EVENT_MDX_UNDEFINED_960"},
        {981, "EVENT_SEC_RESERVED_981"},
        {2004, "TDSCDMA_RRC_INTER_RAT_HANDOVER_START"},
        {9998, "EVENT_BRIX_EVENT_UNMATCH_PAYLOAD_LENGTH"},
        {9999, "EVENT_BRIX_EVENT_EXCEPTION"},
        {0, "EVENT_DROP_ID"},
        {-1, "EVENT_NOT_FOUND_IN_BRIX_LIST"},
        {10000, "EVENT_NOT_FOUND_IN_BRIX_LIST"},
    };
    for (const auto& [id, name] : cases)
        EXPECT_EQ(Name(id), name) << id;
}

}  // namespace
