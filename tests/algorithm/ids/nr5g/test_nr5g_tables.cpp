// The NR5G descriptor tables as a whole: how many constants and records each
// group holds, and the properties that every record of a table shares.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "NR5G_IDs.h"
#include "NR5G_IDsCatalogue.h"

namespace {

using AlgorithmIDs::NR5G::Catalogue::Entry;
using AlgorithmIDs::NR5G::Catalogue::Group;
using AlgorithmIDs::NR5G::Catalogue::Table;

const Table* const kTables[] = {
    &AlgorithmIDs::NR5G::Catalogue::TxModulation,
    &AlgorithmIDs::NR5G::Catalogue::TxSelfTest,
    &AlgorithmIDs::NR5G::Catalogue::SpectrumPower,
    &AlgorithmIDs::NR5G::Catalogue::Receiver,
};

std::vector<const ParameterIDRecord*> Records(const Table& table) {
    std::vector<const ParameterIDRecord*> records;
    for (const Group& group : table.groups) {
        for (const Entry& entry : group.entries) {
            for (const ParameterIDRecord& record : entry.records) {
                records.push_back(&record);
            }
        }
    }
    return records;
}

// A record named by its key alone: the display name is the key and there is no
// unit.
bool KeyOnly(const ParameterIDRecord& r) {
    return r.displayName == r.key && r.unit.empty();
}

struct ExpectedGroup {
    std::size_t constants;
    std::size_t records;
};

struct ExpectedTable {
    const Table* table;
    std::vector<ExpectedGroup> groups;
    std::size_t records;
};

TEST(NR5GIdTables, GroupsHoldTheStatedConstantsAndRecords) {
    using namespace AlgorithmIDs::NR5G::Catalogue;
    const ExpectedTable expected[] = {
        // Single rows; ten IBE arrays of two; single rows; four single
        // underscore variants and thirteen arrays of two; sixteen flatness
        // arrays of two.
        {&TxModulation, {{23, 23}, {10, 20}, {6, 6}, {17, 30}, {16, 32}}, 111},
        {&TxSelfTest, {{32, 32}, {14, 14}, {6, 6}}, 52},
        // Absolute power before the relative-power settings, aggregate power
        // after the relative-power results.
        {&SpectrumPower,
         {{11, 11}, {4, 4}, {12, 12}, {8, 8}, {2, 2}, {28, 28}, {14, 14}, {27, 27}, {2, 2}, {22, 22}, {8, 8}},
         138},
        // Search: twelve single rows and four arrays of ten; results: seven
        // per-carrier arrays of eight, five per-chain arrays of four and four
        // single rows.
        {&Receiver, {{16, 52}, {16, 80}, {18, 18}, {17, 17}, {14, 14}, {18, 18}, {16, 16}}, 215},
    };
    for (const ExpectedTable& e : expected) {
        SCOPED_TRACE(e.table->title);
        ASSERT_EQ(e.table->groups.size(), e.groups.size());
        std::size_t total = 0;
        for (std::size_t g = 0; g < e.groups.size(); ++g) {
            const Group& group = e.table->groups[g];
            SCOPED_TRACE(group.title);
            EXPECT_EQ(group.entries.size(), e.groups[g].constants);
            std::size_t records = 0;
            for (const Entry& entry : group.entries) {
                records += entry.records.size();
                EXPECT_EQ(entry.array, entry.records.size() > 1) << entry.name;
            }
            EXPECT_EQ(records, e.groups[g].records);
            total += records;
        }
        EXPECT_EQ(total, e.records);
    }
}

TEST(NR5GIdTables, ConstantNamesAreUniqueAndEveryEntryIsItsOwnObject) {
    std::set<std::string> names;
    std::set<const ParameterIDRecord*> objects;
    std::size_t records = 0;
    for (const Table* table : kTables) {
        for (const Group& group : table->groups) {
            for (const Entry& entry : group.entries) {
                EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
                for (const ParameterIDRecord& record : entry.records) {
                    objects.insert(&record);
                    ++records;
                }
            }
        }
    }
    EXPECT_EQ(records, 516u);
    EXPECT_EQ(objects.size(), records);
}

// Radix 10 everywhere; no formatter unless named below; flag 1 except where a
// self-test value carries the error code of its check.
TEST(NR5GIdTables, RadixFlagAndFormatterAreTheDefaultsSaveTheStatedRows) {
    for (const Table* table : kTables) {
        SCOPED_TRACE(table->title);
        std::size_t formatted = 0;
        std::size_t flagged = 0;
        for (const ParameterIDRecord* r : Records(*table)) {
            EXPECT_EQ(r->radix, 10) << r->key;
            formatted += r->formatter != nullptr ? 1 : 0;
            flagged += r->flag != 1 ? 1 : 0;
        }
        const bool selfTest = table == &AlgorithmIDs::NR5G::Catalogue::TxSelfTest;
        EXPECT_EQ(flagged, selfTest ? 6u : 0u);
        const bool spectrum = table == &AlgorithmIDs::NR5G::Catalogue::SpectrumPower;
        const bool receiver = table == &AlgorithmIDs::NR5G::Catalogue::Receiver;
        // Five handover records of the spectrum table (band, subcarrier spacing,
        // output and input port, waveform) and eight of the receiver table.
        EXPECT_EQ(formatted, spectrum ? 5u : receiver ? 8u : 0u);
    }
}

// The level is 1000 on a record named by its key alone and 0 on every other,
// with the exceptions each table states.
TEST(NR5GIdTables, LevelFollowsTheKeyOnlyRuleWithTheStatedExceptions) {
    struct Exception {
        const char* key;
        std::int32_t level;
    };
    const struct {
        const Table* table;
        std::vector<Exception> exceptions;
        std::size_t level1000;
    } expected[] = {
        {&AlgorithmIDs::NR5G::Catalogue::TxModulation, {}, 0},
        {&AlgorithmIDs::NR5G::Catalogue::TxSelfTest, {}, 13},
        {&AlgorithmIDs::NR5G::Catalogue::SpectrumPower, {{"Error Bitmask SelfTest", 0}}, 32},
        {&AlgorithmIDs::NR5G::Catalogue::Receiver,
         {{"NR5G_search_enable", 20}, {"RF_Out_Port", 0}, {"NR5G_targetPowerClass", 0}},
         42},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.table->title);
        std::size_t level1000 = 0;
        for (const ParameterIDRecord* r : Records(*e.table)) {
            if (r->key.empty()) {
                continue;  // default elements: checked with the arrays
            }
            std::int32_t want = KeyOnly(*r) ? 1000 : 0;
            for (const Exception& x : e.exceptions) {
                if (r->key == x.key) {
                    want = x.level;
                }
            }
            EXPECT_EQ(r->level, want) << '"' << r->key << "\" / \"" << r->displayName << '"';
            level1000 += r->level == 1000 ? 1 : 0;
        }
        EXPECT_EQ(level1000, e.level1000);
    }
}

// In every array of two of the modulation table, element 1 is the antenna-1
// counterpart of element 0: same unit, the key with "_Ant1" appended, a display
// name ending in Ant1 (or Ant1 and an underscore).
TEST(NR5GIdTables, ModulationArraysPairAntennaZeroWithAntennaOne) {
    std::size_t arrays = 0;
    for (const Group& group : AlgorithmIDs::NR5G::Catalogue::TxModulation.groups) {
        for (const Entry& entry : group.entries) {
            if (!entry.array) {
                continue;
            }
            ++arrays;
            ASSERT_EQ(entry.records.size(), 2u) << entry.name;
            const ParameterIDRecord& a0 = entry.records[0];
            const ParameterIDRecord& a1 = entry.records[1];
            EXPECT_EQ(a1.key, a0.key + "_Ant1");
            EXPECT_EQ(a1.unit, a0.unit) << a0.key;
            const std::string& d = a1.displayName;
            const bool endsAnt1 = d.ends_with("Ant1") || d.ends_with("Ant1_");
            EXPECT_TRUE(endsAnt1) << d;
            EXPECT_EQ(a1.displayName.find("Ant1"), a1.displayName.size() - (d.ends_with('_') ? 5 : 4)) << d;
        }
    }
    EXPECT_EQ(arrays, 39u);
}

// The receiver table's arrays: eight per component carrier, four per receive
// chain, ten per search item with elements 5 to 9 left as default records.
TEST(NR5GIdTables, ReceiverArraysHaveTheirSizesAndDefaultTails) {
    std::size_t perCarrier = 0;
    std::size_t perChain = 0;
    std::size_t perSearchItem = 0;
    for (const Group& group : AlgorithmIDs::NR5G::Catalogue::Receiver.groups) {
        for (const Entry& entry : group.entries) {
            if (!entry.array) {
                continue;
            }
            SCOPED_TRACE(entry.name);
            switch (entry.records.size()) {
                case 8:
                    ++perCarrier;
                    for (std::size_t n = 0; n < 8; ++n) {
                        EXPECT_NE(entry.records[n].key.find("_CC" + std::to_string(n) + "_"),
                                  std::string::npos);
                        EXPECT_TRUE(entry.records[n].displayName.starts_with("CC" + std::to_string(n) + "_"));
                    }
                    break;
                case 4:
                    ++perChain;
                    for (std::size_t n = 0; n < 4; ++n) {
                        EXPECT_TRUE(entry.records[n].key.ends_with("_" + std::to_string(n)));
                        EXPECT_TRUE(entry.records[n].displayName.ends_with(std::to_string(n)));
                    }
                    break;
                case 10:
                    ++perSearchItem;
                    for (std::size_t n = 0; n < 10; ++n) {
                        const ParameterIDRecord& r = entry.records[n];
                        if (n < 5) {
                            EXPECT_FALSE(r.key.empty());
                            EXPECT_EQ(r.displayName, r.key);
                            EXPECT_EQ(r.level, 1000);
                        } else {
                            EXPECT_EQ(r.key, "");
                            EXPECT_EQ(r.displayName, "");
                            EXPECT_EQ(r.unit, "");
                            EXPECT_EQ(r.level, 0);
                            EXPECT_EQ(r.flag, 1);
                            EXPECT_EQ(r.formatter, nullptr);
                            EXPECT_EQ(r.radix, 10);
                        }
                    }
                    break;
                default:
                    ADD_FAILURE() << "array of " << entry.records.size();
            }
        }
    }
    EXPECT_EQ(perCarrier, 7u);
    EXPECT_EQ(perChain, 5u);
    EXPECT_EQ(perSearchItem, 4u);
}

}  // namespace
