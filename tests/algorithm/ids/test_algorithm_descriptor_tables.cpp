// The algorithm library's descriptor tables: counts, the integers and units of
// every record, the formatters they name, the names in code, the array
// layouts, and the records the reports read.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "AlgorithmIDs.h"
#include "AlgorithmIDsCatalogue.h"
#include "BandHelper.h"
#include "ValueFormatters.h"

namespace {

using namespace AlgorithmIDs;
namespace C = AlgorithmIDs::Catalogue;

// Checks the descriptor catalogue from two sides. One set of tests walks it from table to group to
// entry to record and compares what it finds with hand-written counts, key sets, units, formatters
// and names; the other addresses the constants directly and checks array positions and exact
// texts. The walks share two helpers that flatten a table, or all tables, into record pointers in
// declaration order. The tests change no shared state and can run in any order, but the order of
// the tables matters, because repeated names are numbered in that order.
std::vector<const ParameterIDRecord*> Records(const C::Table& table) {
    std::vector<const ParameterIDRecord*> out;
    for (const C::Group& group : table.groups) {
        for (const C::Entry& entry : group.entries) {
            // The reference is essential: the address taken below must be that of the catalogue's
            // record. With a loop copy, each stored pointer would dangle as soon as its iteration
            // ended.
            for (const ParameterIDRecord& r : entry.records) {
                out.push_back(&r);
            }
        }
    }
    return out;
}

// Keeps the table order of C::Tables() and, within a table, the order given by Records. Keys that
// occur twice are not merged, so the size is a count of records and not of distinct keys.
std::vector<const ParameterIDRecord*> AllRecords() {
    std::vector<const ParameterIDRecord*> out;
    for (const C::Table* table : C::Tables()) {
        // Held in a variable because begin and end must come from the same vector. Two separate
        // calls to Records would return two vectors, and their iterators could not form a range.
        const auto records = Records(*table);
        out.insert(out.end(), records.begin(), records.end());
    }
    return out;
}

std::string Format(const ParameterIDRecord& record, std::int32_t value) {
    std::string text;
    // The formatter takes the value by address and writes its result through the second pointer.
    // The text starts out empty, so a formatter that writes nothing yields an empty string.
    record.formatter(&value, &text);
    return text;
}

TEST(AlgorithmDescriptorTables, CountsOfTablesAndGroups) {
    struct Count {
        const C::Table* table;
        std::size_t records;
        // Records per group in declaration order, counting array elements one by one. They must
        // add up to the table's total, as in 9 + 8 + 8 + 35 + 24 + 13 = 97 for CarrierDevice.
        std::vector<std::size_t> groups;
    };
    // The rows stand in the order that C::Tables() must return. A new record changes three
    // numbers: its group's count, its table's total and the overall 314.
    const std::vector<Count> counts = {
        {&C::Setup, 62, {62}},           {&C::MeasurementOptions, 32, {32}},
        {&C::TxPower, 16, {16}},         {&C::CarrierDevice, 97, {9, 8, 8, 35, 24, 13}},
        {&C::CalVerifyRx, 54, {22, 32}}, {&C::Limits, 53, {8, 21, 7, 17}},
    };
    // Must stop the test on a mismatch, since the loop uses the same index for both lists and
    // would otherwise read past the shorter one.
    ASSERT_EQ(C::Tables().size(), counts.size());
    for (std::size_t t = 0; t < counts.size(); ++t) {
        const Count& c = counts[t];
        SCOPED_TRACE(c.table->title);
        // Compares addresses, which pins the order of the tables as well as their presence. The
        // numbering of repeated names depends on that order.
        EXPECT_EQ(C::Tables()[t], c.table);
        EXPECT_EQ(Records(*c.table).size(), c.records);
        // Fatal for the same reason as the table check: the loop below indexes the catalogue's
        // groups by the expected list's length.
        ASSERT_EQ(c.table->groups.size(), c.groups.size());
        for (std::size_t g = 0; g < c.groups.size(); ++g) {
            std::size_t n = 0;
            for (const C::Entry& e : c.table->groups[g].entries) {
                // Adds the entry's record count instead of one, so an array of eight counts as
                // eight.
                n += e.records.size();
            }
            EXPECT_EQ(n, c.groups[g]) << c.table->groups[g].title;
        }
    }
    // 62 + 32 + 16 + 97 + 54 + 53 = 314. This also covers AllRecords itself, which later tests
    // rely on to reach all tables.
    EXPECT_EQ(AllRecords().size(), 314u);
}

TEST(AlgorithmDescriptorTables, EveryRecordHasFlagOneRadixTenAndLevelZeroOrThousand) {
    for (const ParameterIDRecord* r : AllRecords()) {
        SCOPED_TRACE(r->key);
        EXPECT_FALSE(r->key.empty());
        EXPECT_FALSE(r->displayName.empty());
        EXPECT_EQ(r->flag, 1);
        EXPECT_EQ(r->radix, 10);
        // Admits either value; which records must have 1000 is settled by the next test. The level
        // is streamed so that a failure shows the offending number.
        EXPECT_TRUE(r->level == 0 || r->level == 1000) << r->level;
    }
}

// The records with level (scale) 1000, per table; every other record has 0.
TEST(AlgorithmDescriptorTables, TheRecordsWithLevelThousand) {
    // For this table the expected set is built from its own keys minus two exceptions, because
    // nearly all limits have level 1000. A new limit record is therefore expected to have 1000
    // unless it is added to the exceptions.
    std::set<std::string> limits;
    for (const ParameterIDRecord* r : Records(C::Limits)) {
        limits.insert(r->key);
    }
    limits.erase("NR5G_Custom_Demod_Setup_File");
    limits.erase("NR5G_Enable_PUCCH_EVM");
    // Erasing a key that isn't there does nothing, so a renamed exception would slip through. The
    // size exposes it: 53 records with distinct keys less two gives 51, while a missed erase
    // leaves 52.
    ASSERT_EQ(limits.size(), 51u);

    // An empty set, as for TxPower, is a real expectation: no record of that table may have level
    // 1000. Two Setup keys end in a space, which belongs to the key; trimming it would break the
    // match.
    const std::map<const C::Table*, std::set<std::string>> expected = {
        {&C::Setup,
         {"NR5G_maxCallRecoveryAttempts", "NR5G_SubFrameSymbolConfig ", "NR5G_TxPwr_Max", "NR5G_TxPwr_Min",
          "NR5G_TxPwrSymbolUpperDelta", "NR5G_TxPwrSymbolLowerDelta", "NR5G_TxxPwrOffSymbolLimit ",
          "NR5G_Log_Beam_Refinement_Metrics", "DUPLEX_MODE", "NR5G_CallType", "NR5G_CallInfo",
          "NR5G_ALG_NAME", "NR5G Loop Back Mode"}},
        {&C::MeasurementOptions,
         {"Disable DUT Logging", "Enable PDET validation", "PDET_TxAGC_Delta_Lim", "SensiEstiMode",
          "SLIV configuration mode"}},
        {&C::TxPower, {}},
        {&C::CarrierDevice,
         {"NR5G_FBRx_MeasCount", "ApplyNR5GFrequencyCorrection", "Measure_PA_Current",
          "Beam Sweep Measurement Type", "Beam Sweep Method", "Beam Sweep Enable Dual Tx",
          "Beam List Input Method", "AG0 Beam ID List", "AG1 Beam ID List"}},
        {&C::CalVerifyRx,
         {"NR5G_CalVerify_TxPowerList", "NR5G_CalVerify_RxPowerList", "NR5G_CalVerify_RxSweepDirections",
          "NR5G_CalVerify_SweepType", "NR5G_txErrorLimit", "NR5G_rxErrorLimit", "NR5G_rxRangeStart",
          "NR5G_rxRangeStop", "NR5G_rxErrorLimit1", "NR5G_rxErrorLimit2",
          "NR5G_EstimatedSensivitivity_RxErrorLimit"}},
        {&C::Limits, limits},
    };
    for (const auto& [table, keys] : expected) {
        SCOPED_TRACE(table->title);
        std::set<std::string> actual;
        for (const ParameterIDRecord* r : Records(*table)) {
            if (r->level == 1000) {
                actual.insert(r->key);
            }
        }
        // Set equality works in both directions. A record that wrongly has 1000 appears as an
        // extra key, and one that lost it as a missing key.
        EXPECT_EQ(actual, keys);
    }
    // Limit records are parameters named by their key; the two exceptions have
    // display names of their own.
    for (const ParameterIDRecord* r : Records(C::Limits)) {
        // Selects by level instead of by key. A limit whose level dropped to 0 would skip this
        // comparison, but it would already have failed the set check above.
        if (r->level == 1000) {
            EXPECT_EQ(r->displayName, r->key);
        }
        EXPECT_EQ(r->unit, "") << r->key;
    }
    EXPECT_EQ(NR5G_Custom_Demod_Setup_File.displayName, "Setup File Used for Demod");
    EXPECT_EQ(NR5G_Enable_PUCCH_EVM.displayName, "PUCCH EVM Test ID");
    EXPECT_EQ(NR5G_Enable_PUCCH_EVM.level, 0);
    // Sits beside NR5G_Enable_PUCCH_EVM to show that the exception does not extend to the
    // similarly named record.
    EXPECT_EQ(NR5G_EnableEVM.level, 1000);
}

TEST(AlgorithmDescriptorTables, KeysAreUniqueWithinATableExceptTheSharedOnes) {
    // Tables not listed may have no repeated key at all. The eight keys of CalVerifyRx come from
    // two arrays of four, each occurring a second time under other display names.
    const std::map<const C::Table*, std::set<std::string>> shared = {
        {&C::TxPower, {"NR5G_TxPowerdBm"}},
        {&C::CalVerifyRx,
         {"NR5G_FTL_SNR_SSB_Avg_Rx0_Total", "NR5G_FTL_SNR_SSB_Avg_Rx1_Total",
          "NR5G_FTL_SNR_SSB_Avg_Rx2_Total", "NR5G_FTL_SNR_SSB_Avg_Rx3_Total",
          "NR5G_FTL_SNR_TRS_Avg_Rx0_Total", "NR5G_FTL_SNR_TRS_Avg_Rx1_Total",
          "NR5G_FTL_SNR_TRS_Avg_Rx2_Total", "NR5G_FTL_SNR_TRS_Avg_Rx3_Total"}},
    };
    for (const C::Table* table : C::Tables()) {
        SCOPED_TRACE(table->title);
        // Created afresh for each table, so a key used in two different tables is not counted as
        // repeated.
        std::map<std::string, int> uses;
        for (const ParameterIDRecord* r : Records(*table)) {
            ++uses[r->key];
        }
        std::set<std::string> twice;
        for (const auto& [key, n] : uses) {
            // Needed because the set below collects counts of exactly two. A key used three times
            // would be left out of it, and this check reports the excess directly.
            EXPECT_LE(n, 2) << key;
            if (n == 2) {
                twice.insert(key);
            }
        }
        // A table without an entry is compared with an empty set, so find is used; indexing is not
        // possible on a const map.
        const auto it = shared.find(table);
        EXPECT_EQ(twice, it == shared.end() ? std::set<std::string>{} : it->second);
    }
}

// Units, counted per table: a misspelt unit ("Khz", "dbm", "List_of_Channels")
// shows up as a unit of its own.
TEST(AlgorithmDescriptorTables, UnitsAreSpelledExactly) {
    using Units = std::map<std::string, std::size_t>;
    // The counts of a table add up to its number of records, for example 47 + 3 + 1 + 4 + 1 + 2 +
    // 1 + 3 = 62 for Setup. Records without a unit are counted under the empty string, so dropping
    // a unit changes two numbers.
    const std::map<const C::Table*, Units> expected = {
        {&C::Setup,
         {{"", 47},
          {"dBm", 3},
          {"dB", 1},
          {"Hz", 4},
          {"ppm", 1},
          {"MHz", 2},
          {"KHz", 1},
          {"List_of_channels", 3}}},
        {&C::MeasurementOptions, {{"", 29}, {"Num_Rx_Chains", 1}, {"dBm", 1}, {"ns", 1}}},
        {&C::TxPower, {{"dBm", 13}, {"dB", 3}}},
        {&C::CarrierDevice, {{"", 72}, {"KHz", 24}, {"mA", 1}}},
        {&C::CalVerifyRx, {{"", 20}, {"ms", 1}, {"GHz", 1}, {"dB", 32}}},
        {&C::Limits, {{"", 53}}},
    };
    for (const auto& [table, units] : expected) {
        SCOPED_TRACE(table->title);
        Units actual;
        for (const ParameterIDRecord* r : Records(*table)) {
            // Indexing creates a missing unit with count zero before the increment, which is how
            // an unexpected spelling becomes an entry and makes the maps differ.
            ++actual[r->unit];
        }
        EXPECT_EQ(actual, units);
    }
    // The counts say how often a unit occurs but not where. If two records of a table swapped
    // units the totals would stay the same, so these records are checked by name.
    EXPECT_EQ(NR5G_measDelay.unit, "ms");
    EXPECT_EQ(IF_Used_By_UE.unit, "GHz");
    EXPECT_EQ(NR5G_NumRxChainsList.unit, "Num_Rx_Chains");
    EXPECT_EQ(NR5G_TimingAdvance.unit, "ns");
    EXPECT_EQ(Current_Measured.unit, "mA");
    EXPECT_EQ(ssPBCHBlockPower.unit, "dBm");
    for (const ParameterIDRecord* r :
         {&NR5G_UplinkChannelList, &NR5G_DownlinkChannelList, &NR5G_UplinkCenterChannelList}) {
        EXPECT_EQ(r->unit, "List_of_channels") << r->key;
    }
}

TEST(AlgorithmDescriptorTables, TheFormattersTheRecordsName) {
    // Looked up by key, not by constant, so array elements need a row each: seven for the SCC
    // bands and eight for the channel bandwidths, starting with plain Ch_BW.
    const std::map<std::string, ValueFormatter> expected = {
        {"NR5G_SCS", SubcarrierSpacingToName},
        {"UL Waveform", WaveformTypeToName},
        {"DL Waveform", WaveformTypeToName},
        {"Frame Structure Type", FrameStructureTypeToName},
        {"NR5G_DL_RBAllocMode", DLRBAllocationToName},
        {"DL_ModulationType", ModulationTypeToName},
        {"NR5G_UL_RBAllocMode", ULRBAllocationToName},
        {"UL_ModulationType", ModulationTypeToName},
        {"UL_PwrCtrlPtrn", PowerControlPatternToName},
        {"Call_Mode", CallModeToName},
        {"Call_Mode NSA or SA", StandaloneModeToName},
        {"Freq_Mode", FrequencyModeToName},
        {"NR5G_MeasMode", MeasurementTypeToName},
        {"DCI_Format", DCIFormatToName},
        {"TDD_DLUL_Periodicity", TDDPeriodicityToName},
        {"NR5G_Output_Port", PortToName},
        {"NR5G_Input_Port", PortToName},
        {"RMC_Type", RMCTypeToName},
        {"NR_SCC1_Band", FormatBandValue},
        {"NR_SCC2_Band", FormatBandValue},
        {"NR_SCC3_Band", FormatBandValue},
        {"NR_SCC4_Band", FormatBandValue},
        {"NR_SCC5_Band", FormatBandValue},
        {"NR_SCC6_Band", FormatBandValue},
        {"NR_SCC7_Band", FormatBandValue},
        {"Ch_BW", ChannelBandwidthToName},
        {"SCC1_Ch_BW", ChannelBandwidthToName},
        {"SCC2_Ch_BW", ChannelBandwidthToName},
        {"SCC3_Ch_BW", ChannelBandwidthToName},
        {"SCC4_Ch_BW", ChannelBandwidthToName},
        {"SCC5_Ch_BW", ChannelBandwidthToName},
        {"SCC6_Ch_BW", ChannelBandwidthToName},
        {"SCC7_Ch_BW", ChannelBandwidthToName},
        {"Antenna Group Enablement", AntennaGroupToName},
        {"NR5G_CalVerify_RxMeasType", RxMeasTypeToName},
    };
    std::size_t withFormatter = 0;
    for (const ParameterIDRecord* r : AllRecords()) {
        SCOPED_TRACE(r->key);
        const auto it = expected.find(r->key);
        if (it == expected.end()) {
            // The list is exhaustive: a record whose key is not in it must have no formatter.
            // Giving a record a formatter therefore requires a new row.
            EXPECT_EQ(r->formatter, nullptr);
        } else {
            EXPECT_EQ(r->formatter, it->second);
            ++withFormatter;
        }
    }
    // The loop starts from the records, so an expected key that matches none would go unnoticed
    // without this count. It also requires that each listed key be met once, since a second record
    // with that key would push the count above the 35 rows.
    EXPECT_EQ(withFormatter, expected.size());

    // Called through the records, as a listing of the vocabulary would.
    EXPECT_EQ(Format(NR5G_SCS, 1), "30 KHz");
    // Both ports use the same formatter, so one value must give one name whichever record it is
    // formatted through.
    EXPECT_EQ(Format(NR5G_Output_Port, 51), "RF1");
    EXPECT_EQ(Format(NR5G_Input_Port, 51), "RF1");
    EXPECT_EQ(Format(Ch_BW[3], 25000), "25");
    EXPECT_EQ(Format(Frame_Structure_Type, 0), "TDD");
    // The expected text comes from CBandHelper itself, so this checks that the record's formatter
    // agrees with the helper, not what the names are. Zero and a negative value are included, and
    // the two must agree there as well.
    for (std::int32_t band : {1500, 1577, 20000, 0, -1}) {
        EXPECT_EQ(Format(Not_An_SCC[1], band), CBandHelper::BandToName(band)) << band;
    }
    // Element 0 has no formatter although elements 1 to 7 of the same array do. Code that formats
    // through this array has to test the pointer first.
    EXPECT_EQ(Not_An_SCC[0].formatter, nullptr);
    EXPECT_EQ(DUPLEX_MODE.formatter, nullptr);
}

// The naming rule: a constant is named after its key (an array after the key
// of element 0), each run of characters other than letters, digits and '_'
// becoming one '_'; a name already taken gets _2, _3 in declaration order
// across the six tables.
TEST(AlgorithmDescriptorTables, NamesInCodeFollowTheRule) {
    // Declared outside the table loop so that counting continues across tables. Inside it, a name
    // repeated in a later table would wrongly be expected without a suffix.
    std::map<std::string, int> taken;
    std::vector<std::string> suffixed;
    for (const C::Table* table : C::Tables()) {
        for (const C::Group& group : table->groups) {
            for (const C::Entry& entry : group.entries) {
                // Guards the call to front below, which is undefined on an empty range.
                ASSERT_FALSE(entry.records.empty());
                EXPECT_EQ(entry.array, entry.records.size() > 1) << entry.name;
                std::string name;
                // True while the previous character was replaced. It folds a whole run into one
                // underscore: in "Number of Consecutive Symbols : L parameter of SLIV" the space,
                // colon and space before L give a single '_'.
                bool run = false;
                for (char ch : entry.records.front().key) {
                    // Explicit ranges keep the rule to unaccented Latin letters whatever the
                    // locale. An underscore in the key counts as kept and ends a run, so it is
                    // never folded.
                    const bool keep = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                                      (ch >= '0' && ch <= '9') || ch == '_';
                    if (keep) {
                        name += ch;
                        run = false;
                    } else if (!run) {
                        // Applies at the end of a key as well, so "NR5G_SubFrameSymbolConfig "
                        // with its trailing space becomes NR5G_SubFrameSymbolConfig_.
                        name += '_';
                        run = true;
                    }
                }
                // Counts uses of the unsuffixed name. The first use gives 1 and leaves the name
                // alone; the second gives 2 and appends "_2".
                const int n = ++taken[name];
                if (n > 1) {
                    name += "_" + std::to_string(n);
                    suffixed.push_back(name);
                }
                EXPECT_EQ(entry.name, name);
            }
        }
    }
    // Listed in the order met, with TxPower before CalVerifyRx. An array contributes one name for
    // its four records, so these three names stand for the 1 + 4 + 4 second records with a shared
    // key.
    EXPECT_EQ(suffixed, (std::vector<std::string>{"NR5G_TxPowerdBm_2", "NR5G_FTL_SNR_SSB_Avg_Rx0_Total_2",
                                                  "NR5G_FTL_SNR_TRS_Avg_Rx0_Total_2"}));
}

TEST(AlgorithmDescriptorTables, ArraysInIndexOrder) {
    EXPECT_EQ(Not_An_SCC[0].key, "Not_An_SCC");
    EXPECT_EQ(Not_An_SCC[0].displayName, "Not_An_SCC");
    EXPECT_EQ(Ch_BW[0].key, "Ch_BW");
    // Starts at 1 because element 0 of both arrays follows no number pattern. The offset makes the
    // index equal the SCC number: Ch_BW[3] has the key "SCC3_Ch_BW".
    for (int i = 1; i <= 7; ++i) {
        const std::string n = std::to_string(i);
        EXPECT_EQ(Not_An_SCC[i].key, "NR_SCC" + n + "_Band");
        EXPECT_EQ(Not_An_SCC[i].displayName, "NR5G SCC" + n + " Band");
        EXPECT_EQ(Ch_BW[i].key, "SCC" + n + "_Ch_BW");
        EXPECT_EQ(Ch_BW[i].displayName, Ch_BW[i].key);
    }

    struct Chains {
        // The array decays to a pointer and loses its length, so the five elements read below are
        // an assumption that a new row must meet: Tx at index 0, then Rx0 to Rx3.
        const ParameterIDRecord* array;
        const char* keyStem;
        // Given in full because it can't be derived from the stem: two of the arrays end in "0"
        // here and the other five in "_Tx". The display name of element 0 ends in "_Tx" in all
        // seven.
        const char* key0;
        const char* nameStem;
    };
    for (const Chains& c : {Chains{NR5G_device0, "NR5G_device", "NR5G_device0", "RFM_Device"},
                            Chains{NR5G_SigPath0, "NR5G_SigPath", "NR5G_SigPath0", "RFM_SigPath"},
                            Chains{NR5G_AntPath_Tx, "NR5G_AntPath", "NR5G_AntPath_Tx", "RFM_AntPath"},
                            Chains{NR5G_AntNum_Tx, "NR5G_AntNum", "NR5G_AntNum_Tx", "RFM_AntNum"},
                            Chains{NR5G_PLLId_Tx, "NR5G_PLLId", "NR5G_PLLId_Tx", "RFM_PLLId"},
                            Chains{NR5G_NBId_Tx, "NR5G_NBId", "NR5G_NBId_Tx", "RFM_NBId"},
                            Chains{NR5G_LaneId_Tx, "NR5G_LaneId", "NR5G_LaneId_Tx", "RFM_LaneId"}}) {
        SCOPED_TRACE(c.key0);
        EXPECT_EQ(c.array[0].key, c.key0);
        EXPECT_EQ(c.array[0].displayName, std::string(c.nameStem) + "_Tx");
        for (int rx = 0; rx < 4; ++rx) {
            // Shifted by one because Tx occupies index 0, so chain Rx3 is element 4.
            EXPECT_EQ(c.array[rx + 1].key, std::string(c.keyStem) + "_Rx" + std::to_string(rx));
            EXPECT_EQ(c.array[rx + 1].displayName, std::string(c.nameStem) + "_Rx" + std::to_string(rx));
        }
    }

    const char* const carriers[] = {"Pcc", "Scc1", "Scc2", "Scc3", "Scc4", "Scc5", "Scc6", "Scc7"};
    // The first text goes into the key and the second is the display name. They are kept apart
    // because case differs: the key has "Adc" where the display name has "ADC".
    const char* const kinds[][2] = {{"Adc", "ADC Rate"}, {"DAC", "DAC Rate"}, {"ETDAC", "ETDAC Rate"}};
    for (int k = 0; k < 3; ++k) {
        for (int c = 0; c < 8; ++c) {
            // One flat array of 24 holds three kinds of eight carriers each. With k = 1 and c = 2
            // the index is 10, and the key must be "Scc2_DAC_Rate_Nr".
            const ParameterIDRecord& r = Pcc_Adc_Rate_Nr[k * 8 + c];
            EXPECT_EQ(r.key, std::string(carriers[c]) + "_" + kinds[k][0] + "_Rate_Nr");
            // The display name is the same for all eight carriers of a kind, so the key is what
            // tells these records apart.
            EXPECT_EQ(r.displayName, kinds[k][1]);
            EXPECT_EQ(r.unit, "KHz");
        }
    }

    // Each text is split at the chain number.
    struct Snr {
        const ParameterIDRecord* array;
        const char* keyHead;
        const char* keyTail;
        const char* displayHead;
        const char* displayTail;
    };
    // The last two rows repeat the key texts of the two before them and differ in the display
    // name, which has an underscore at both ends. For chain 3 the last row expects the key
    // "NR5G_FTL_SNR_TRS_Avg_Rx3_Total" and the name "_TRS SNR Rx3 Avg Total_".
    for (const Snr& s :
         {Snr{NR5G_FTL_SNR_SSB_Avg_Rx0, "NR5G_FTL_SNR_SSB_Avg_Rx", "", "SSB SNR Rx", " Avg"},
          Snr{NR5G_FTL_SNR_SSB_Range_Rx0, "NR5G_FTL_SNR_SSB_Range_Rx", "", "SSB SNR Rx", " Range"},
          Snr{NR5G_FTL_SNR_TRS_Avg_Rx0, "NR5G_FTL_SNR_TRS_Avg_Rx", "", "TRS SNR Rx", " Avg"},
          Snr{NR5G_FTL_SNR_TRS_Range_Rx0, "NR5G_FTL_SNR_TRS_Range_Rx", "", "TRS SNR Rx", " Range"},
          Snr{NR5G_FTL_SNR_SSB_Avg_Rx0_Total, "NR5G_FTL_SNR_SSB_Avg_Rx", "_Total", "SSB SNR Rx",
              " Avg Total"},
          Snr{NR5G_FTL_SNR_TRS_Avg_Rx0_Total, "NR5G_FTL_SNR_TRS_Avg_Rx", "_Total", "TRS SNR Rx",
              " Avg Total"},
          Snr{NR5G_FTL_SNR_SSB_Avg_Rx0_Total_2, "NR5G_FTL_SNR_SSB_Avg_Rx", "_Total", "_SSB SNR Rx",
              " Avg Total_"},
          Snr{NR5G_FTL_SNR_TRS_Avg_Rx0_Total_2, "NR5G_FTL_SNR_TRS_Avg_Rx", "_Total", "_TRS SNR Rx",
              " Avg Total_"}}) {
        for (int rx = 0; rx < 4; ++rx) {
            // Converted to a string before joining. Adding the int to the character pointer would
            // move the pointer instead of appending a digit.
            const std::string n = std::to_string(rx);
            EXPECT_EQ(s.array[rx].key, s.keyHead + n + s.keyTail);
            EXPECT_EQ(s.array[rx].displayName, s.displayHead + n + s.displayTail);
            EXPECT_EQ(s.array[rx].unit, "dB");
        }
    }

    EXPECT_EQ(NR5G_TxAGC_Ant0[0].key, "NR5G_TxAGC_Ant0");
    EXPECT_EQ(NR5G_TxAGC_Ant0[0].displayName, "Tx AGC");
    // The array takes its name from element 0, so the constant says Ant0 even where index 1 holds
    // the Ant1 record.
    EXPECT_EQ(NR5G_TxAGC_Ant0[1].key, "NR5G_TxAGC_Ant1");
    EXPECT_EQ(NR5G_TxAGC_Ant0[1].displayName, "Tx AGC1");
    // Has the same display name as element 0 of the array above, so a display name does not
    // identify a record uniquely.
    EXPECT_EQ(NR5G_TxAGC.displayName, "Tx AGC");
}

// What the report headers and the power, modulation, OBW, ACLR, VSWR and
// emission-mask reports take from the records: display name and unit.
TEST(AlgorithmDescriptorTables, TheRecordsTheReportsRead) {
    struct Read {
        const ParameterIDRecord* record;
        const char* displayName;
        const char* unit;
    };
    const Read reads[] = {
        {&Call_Mode, "Call_Mode", ""},
        {&NR5G_PtA_ARFCN, "PtA ARFCN", ""},
        {&NR5G_CenterChannel_ARFCN, "UL Center Channel ARFCN", ""},
        {&NR5G_SCS, "SCS", "KHz"},
        {&NR5G_UplinkCenterChannelList, "UplinkCenterChannelList", "List_of_channels"},
        {&NR5G_UplinkBandwidthList, "UplinkBandwidthList", "MHz"},
        {&NR5G_DownlinkBandwidthList, "DownlinkBandwidthList", "MHz"},
        {&NR5G_targetTxPwr, "Target Tx Power", "dBm"},
        {&NR5G_Ior, "Ior", "dBm"},
        {&NR5G_UL_StartRB, "UL StartRB", ""},
        {&NR5G_UL_NumRB, "UL NumRB", ""},
        {&UL_ModulationType, "UL_ModulationType", ""},
        {&UL_Waveform, "UL Waveform", ""},
        {&NR5G_Tx_total_MPR, "total MPR", "dB"},
        {&NR5G_UL_Desc, "UL Desc", ""},
        {&Measurement_Count, "Measurement Count", ""},
        {&Measurement_Count_SelfTest, "Measurement Count SelfTest", ""},
        {&NR5G_TxPowerdBm, "Tx Power", "dBm"},
        {&NR5G_TxPowerdBm_Min, "Min Tx Power", "dBm"},
        {&NR5G_TxPowerdBm_Max, "Max Tx Power", "dBm"},
        {&NR5G_TxError, "Tx Error", "dB"},
        {&RMC_Type, "RMC_Type", ""},
    };
    for (const Read& r : reads) {
        // These rows carry no constant name, so the expected display name identifies the row in a
        // failure.
        SCOPED_TRACE(r.displayName);
        EXPECT_EQ(r.record->displayName, r.displayName);
        EXPECT_EQ(r.record->unit, r.unit);
    }
    // The second record of the power key is never the one the reports name.
    EXPECT_EQ(NR5G_TxPowerdBm.key, NR5G_TxPowerdBm_2.key);
    // With equal keys, the display name is what separates the two records, so a lookup by key
    // alone can't tell them apart.
    EXPECT_EQ(NR5G_TxPowerdBm_2.displayName, "_Tx_Power_");
    EXPECT_EQ(NR5G_TxPowerdBm_2.unit, "dBm");
    // The header items are logged with the reports' own scale: the record holds 0.
    EXPECT_EQ(NR5G_UplinkCenterChannelList.level, 0);
}

// Keys and display names that are easy to "correct" by mistake.
TEST(AlgorithmDescriptorTables, SpellingsAsTheyStand) {
    struct Spelling {
        const ParameterIDRecord* record;
        const char* key;
        const char* displayName;
    };
    // The expected texts must be changed only together with the records, and not for looks. Some
    // pairs differ subtly: "Delts" in the minimum flatness limit but "Delta" in the maximum, and
    // "Override Path" with a space as key but an underscore as display name.
    const Spelling spellings[] = {
        {&NR5G_SubFrameSymbolConfig_, "NR5G_SubFrameSymbolConfig ", "NR5G_SubFrameSymbolConfig "},
        {&NR5G_TxxPwrOffSymbolLimit_, "NR5G_TxxPwrOffSymbolLimit ", "NR5G_TxxPwrOffSymbolLimit "},
        {&NR5G_LTEBand, "NR5G_LTEBand", "NR Band"},
        {&NR5G_Original_TX_Freq_Error_Hz, "NR5G_Original_TX_Freq_Error_Hz", "Original Tx Frequency Error"},
        {&NR5G_Original_TX_Freq_Error_ppm, "NR5G_Original_TX_Freq_Error_ppm", "Original Tx Frequency Error"},
        {&NR5G_Loop_Back_Mode, "NR5G Loop Back Mode", "NR5G Loop Back Mode"},
        {&Override_Path, "Override Path", "Override_Path"},
        {&p0_NominalPUSCH, "p0-NominalPUSCH", "p0-NominalPUSCH"},
        {&PerformFreqAdjustment, "PerformFreqAdjustment", "Freq. Adjust"},
        {&Start_Symbol_Index_S_parameter_of_SLIV, "Start Symbol Index: S parameter of SLIV",
         "Start Symbol Index: S parameter of SLIV"},
        {&Number_of_Consecutive_Symbols_L_parameter_of_SLIV,
         "Number of Consecutive Symbols : L parameter of SLIV",
         "Number of Consecutive Symbols : L parameter of SLIV"},
        {&NR5G_TxPowerAggreagateddBm, "NR5G_TxPowerAggreagateddBm", "Aggregated Tx Power"},
        {&FTM_TestMode, "FTM_TestMode", "FTM Test Mode (1=Phone, 2=gNB)"},
        {&Antenna_Group_Enablement, "Antenna Group Enablement", "Antenna Group Enabled"},
        {&AG0_Beam_ID_List, "AG0 Beam ID List", "AG0 Beam ID List"},
        {&NR5G_EstimatedSensivitivity_RxErrorLimit, "NR5G_EstimatedSensivitivity_RxErrorLimit",
         "NR5G_EstimatedSensivitivity_RxErrorLimit"},
        {&NR5G_EstimatedSensitivity_EnableTx, "NR5G_EstimatedSensitivity_EnableTx", "Tx Enable"},
        {&Start_Call, "Start_Call", "Call_Up"},
        {&End_Call, "End_Call", "Call_Down"},
        {&Universal_Beam_Lock_Status, "Universal Beam Lock Status", "Universal_Beam_Lock_Status"},
        {&NR5G_measDelay, "NR5G_measDelay", "Meas Delay (ms)"},
        {&NR5G_SpecFlatnessDeltsMinLimit, "NR5G_SpecFlatnessDeltsMinLimit", "NR5G_SpecFlatnessDeltsMinLimit"},
        {&NR5G_SpecFlatnessDeltaMaxLimit, "NR5G_SpecFlatnessDeltaMaxLimit", "NR5G_SpecFlatnessDeltaMaxLimit"},
        {&NR5G_txqualmeas_enable, "NR5G_txqualmeas_enable", "NR5G_txqualmeas_enable"},
        {&NR5G_VSWR_FWD_LSE_MaxLim, "NR5G_VSWR_FWD_LSE_MaxLim", "NR5G_VSWR_FWD_LSE_MaxLim"},
    };
    for (const Spelling& s : spellings) {
        EXPECT_EQ(s.record->key, s.key);
        EXPECT_EQ(s.record->displayName, s.displayName);
    }
    // These two records share one display name, so the unit is what distinguishes them to a
    // reader.
    EXPECT_EQ(NR5G_Original_TX_Freq_Error_Hz.unit, "Hz");
    EXPECT_EQ(NR5G_Original_TX_Freq_Error_ppm.unit, "ppm");
    // The forward LSE limit has no minimum partner.
    for (const ParameterIDRecord* r : AllRecords()) {
        // Searches all tables by key, so the limit would be noticed wherever it was added.
        // Introducing it on purpose means removing this check.
        EXPECT_NE(r->key, "NR5G_VSWR_FWD_LSE_MinLim");
    }
}

}  // namespace
