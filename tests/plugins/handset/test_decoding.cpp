// The response readers on hand-made response lists: slots, scales, markers,
// selection of carrier and chain, defaults, and lists that are not read.
#include <gtest/gtest.h>

#include <memory>

#include "ftm_manager_fixture.h"

namespace {

using ftm_test::Manager;
using ftm_test::Properties;
using ftm_test::S;
using handset_test::PropertyList;

// The fixture gives each test a new session with a manager bound to it, and the reader tests hand
// that manager property lists built by hand. A list is a flat run of number and value pairs read
// from front to back. Some numbers, such as 2 and 8, select the carrier, chain or block that the
// following pairs belong to, so the order of the pairs matters as much as their values.
class Decoding : public ::testing::Test {
  protected:
    // Declared before the manager, which takes its address: members are built in this order and
    // destroyed in reverse, so the session outlives the manager.
    KORA_Session session_;
    Manager manager_{&session_};
};

TEST_F(Decoding, TransmitMeasurementSlotsScalesAndMarkers) {
    // The pairs before the first property 2 belong to results[0]. Each {2, n} then selects
    // results[n], so {2, 1} sends 2300 to the second result.
    auto list = PropertyList({
        {11, 0x7FFF000B},          // the marker of 11: stored scaled, not available
        {12, 0x7FFF000B},          // not the marker of 12: available
        {19, 125},                 // divided by 10
        {14, S(-4500)},            // /100, no marker
        {130, 0x7FFF0082},         // unscaled, marked
        {129, 2000},               // execution time
        {131, 0x1FF},              // low byte
        {179, 0x7FFF00B3},         // low 32 bits, marked
        {180, 0x100000005},        // low 32 bits
        {181, S(-5)}, {181, 7}, {182, 3},
        {189, 0x0000000200000001},
        {184, 12},
        {999, 1},                  // ignored
        {2, 1}, {11, 2300},
        {2, 5}, {11, 777},         // a carrier outside the array is skipped
        {2, 1}, {35, 0x7FFF0023},
    });
    // The 99.0 seeds tell appending from clearing. Samples are appended to a list, while selecting
    // a carrier with property 2 empties that carrier's lists first.
    TxSelfTestResult results[2];
    results[0].semOffsets = {99.0};
    results[1].semWorstPowers = {99.0};
    manager_.ReadTxMeasureResults(*list, results, 2);

    const TxSelfTestResult& r = results[0];
    // A marker is 0x7FFF0000 plus the property's own number: 11 is 0x0B, so its marker is
    // 0x7FFF000B. The number is still stored with the usual scale, and only the available flag
    // tells that it is no measurement.
    EXPECT_DOUBLE_EQ(r.values[11], 0x7FFF000B / 100.0);
    EXPECT_FALSE(r.available[11]);
    // The same raw value under property 12 is an ordinary reading, because the marker of 12 would
    // be 0x7FFF000C.
    EXPECT_DOUBLE_EQ(r.values[12], 0x7FFF000B / 100.0);
    EXPECT_TRUE(r.available[12]);
    EXPECT_DOUBLE_EQ(r.values[19], 12.5);
    EXPECT_DOUBLE_EQ(r.values[14], -45.0);
    // Property 130 is 0x82, so 0x7FFF0082 is its marker. It is compared before any scale matters
    // and stored undivided.
    EXPECT_DOUBLE_EQ(r.values[130], static_cast<double>(0x7FFF0082));
    EXPECT_FALSE(r.available[130]);
    // The raw 2000 is divided by 1000. A separate flag records that the item arrived, so a time of
    // zero can be told from no time.
    EXPECT_DOUBLE_EQ(r.executionTimeMs, 2.0);
    EXPECT_TRUE(r.executionTimeSet);
    EXPECT_EQ(r.byte131, 0xFF);
    EXPECT_EQ(r.integer179, 0x7FFF00B3u);
    EXPECT_FALSE(r.available[179]);
    // 0x100000005 loses its high half and leaves 5.
    EXPECT_EQ(r.integer180, 5u);
    EXPECT_EQ(r.semOffsets, (std::vector<double>{99.0, -5.0, 7.0})) << "no property 2 before them: kept";
    EXPECT_EQ(r.semWorstPowers, std::vector<double>{3.0});
    // One 64-bit value carries two numbers, the low half first: 0x0000000200000001 gives 1 and
    // then 2.
    EXPECT_EQ(r.pair189[0], 1u);
    EXPECT_EQ(r.pair189[1], 2u);
    EXPECT_DOUBLE_EQ(r.values[184], 12.0);
    EXPECT_TRUE(r.available[184]);
    EXPECT_DOUBLE_EQ(r.values[13], -999.0) << "a slot without its property keeps its default";

    const TxSelfTestResult& second = results[1];
    // The value of property 2 is kept in the result as well as used as the index.
    EXPECT_EQ(second.carrierIndex, 1);
    // Index 5 does not fit the two results, so 777 is dropped instead of landing in the carrier
    // selected before. The 23.0 comes from the earlier 2300.
    EXPECT_DOUBLE_EQ(second.values[11], 23.0) << "carrier 5 wrote nothing";
    EXPECT_TRUE(second.available[11]);
    EXPECT_FALSE(second.available[35]);
    EXPECT_TRUE(second.semWorstPowers.empty()) << "property 2 empties the sample lists";
}

TEST_F(Decoding, TransmitResultDefaults) {
    const TxSelfTestResult r;
    EXPECT_EQ(r.carrierIndex, -999);
    EXPECT_DOUBLE_EQ(r.values[11], -999.0);
    // The default of slot 184 is its own marker as a number: 0x7FFF0000 is 2147418112, and adding
    // 184 gives 2147418296. The default of integer179 follows the same pattern.
    EXPECT_DOUBLE_EQ(r.values[184], 2147418296.0);
    EXPECT_EQ(r.integer179, 0x7FFF00B3u);
    // A slot counts as unavailable until its property arrives with something other than the
    // marker.
    EXPECT_FALSE(r.available[11]);
    EXPECT_TRUE(r.semOffsets.empty());
}

TEST_F(Decoding, ReceiveChainsBySelectedDevice) {
    // The position in this array is the chain and the entry is its device. Property 2 carries a
    // device number here, so {2, 12} selects chain 2 and not chain 12.
    const std::int16_t devices[4] = {10, 11, 12, 13};
    auto list = PropertyList({
        {11, 250},                       // before any property 2: chain 0
        {2, 12},                         // chain 2
        {4, 0xFFFFFDA3},                 // low 16 bits kept: -605 as tenths of dBm
        {2, 77},                         // a device of no chain keeps chain 2
        {5, 9},
        {30, 150},
        {24, 1200},
        {2, 11},                         // chain 1
        {42, S(-12)},
        {10, 3}, {33, 4},
    });
    RxMeasureResult results[4];
    manager_.ReadRxChainResults(devices, *list, results);
    EXPECT_DOUBLE_EQ(results[0].property11, 2.5);
    // The field keeps the 16 bits unsigned. 0xFDA3 is 64931, and the cast to a signed type gives
    // 64931 - 65536 = -605.
    EXPECT_EQ(results[2].property4, 0xFDA3);
    EXPECT_EQ(static_cast<std::int16_t>(results[2].property4), -605);
    // This pair follows {2, 77}. The unknown device neither drops the pairs after it nor moves
    // them to chain 0.
    EXPECT_EQ(results[2].property5, 9);
    EXPECT_DOUBLE_EQ(results[2].property30, 1.5);
    EXPECT_DOUBLE_EQ(results[2].executionTimeMs, 1.2);
    EXPECT_TRUE(results[2].executionTimeSet);
    // Stored without a scale, unlike property 11 on chain 0, where 250 becomes 2.5.
    EXPECT_DOUBLE_EQ(results[1].frequencyError, -12.0);
    EXPECT_DOUBLE_EQ(results[1].property10, 3.0);
    EXPECT_DOUBLE_EQ(results[1].property33, 4.0);

    // No pair selects device 13, so chain 3 shows the defaults. Their sign differs between fields,
    // -9999 for some and 9999 for others, so a test for an unset value must use the one of its
    // field.
    const RxMeasureResult& untouched = results[3];
    EXPECT_DOUBLE_EQ(untouched.frequencyError, -9999.0);
    EXPECT_DOUBLE_EQ(untouched.property11, -9999.0);
    EXPECT_DOUBLE_EQ(untouched.property10, 9999.0);
    EXPECT_DOUBLE_EQ(untouched.property35, 9999.0);
    EXPECT_DOUBLE_EQ(untouched.further[2][15], 9999.0);
    EXPECT_DOUBLE_EQ(untouched.furtherValue, 999.0);
    EXPECT_EQ(untouched.property4, 0);
    EXPECT_EQ(untouched.status, 99);
    EXPECT_FALSE(untouched.executionTimeSet);
}

TEST_F(Decoding, ListsThatAreNotRead) {
    const std::int16_t devices[4] = {10, 11, 12, 13};
    // One item more than the 256 the readers accept. If the list were read, 100 would turn
    // property 11 into 1.0, so the default that remains shows that the whole list was refused and
    // not cut to 256.
    Properties many(257, {11, 100});
    auto lists = {PropertyList(many), PropertyList(), PropertyList({{11, 100}})};
    for (const auto& list : lists) {
        // Only the list with one item is changed. Its item stays valid, so the count alone causes
        // the refusal.
        if (list->count == 1)
            list->count = 0xCCCCCCCC;  // never written
        RxMeasureResult rx[4];
        manager_.ReadRxChainResults(devices, *list, rx);
        EXPECT_DOUBLE_EQ(rx[0].property11, -9999.0) << list->count;
        TxSelfTestResult tx[1];
        manager_.ReadTxMeasureResults(*list, tx, 1);
        EXPECT_DOUBLE_EQ(tx[0].values[11], -999.0) << list->count;
        EXPECT_DOUBLE_EQ(manager_.ReadProperty24Milli(*list), 0.0);
    }
}

TEST_F(Decoding, UnifiedTransmitInformationPerCarrier) {
    // Property 8 opens a carrier's block, 19 is its power in tenths and 24 its class.
    auto list = PropertyList({{8, 0}, {19, 200}, {24, 3}, {8, 1}, {19, 260}, {8, 5}, {19, 999}, {8, 2}, {24, 2}});
    struct Case {
        std::uint32_t carrier;
        double power;
        std::uint8_t powerClass;
    } cases[] = {{0, 20.0, 3}, {1, 26.0, 4}, {2, 23.0, 4}};  // the walk ends at carrier 5
    // Carrier 0 reads 200 / 10 = 20.0 and class 3. Carrier 1 has no property 24 and gets class 4.
    // The block of carrier 2 comes after {8, 5}, where the walk stops, so its class 2 is not
    // reached and both values are the defaults, 23.0 and 4.
    for (const Case& c : cases) {
        // Starting values that no case expects, so a default seen below must have been written by
        // the call.
        double power = -1;
        std::uint8_t powerClass = 0;
        ASSERT_TRUE(manager_.ReadUnifiedTxInfo(c.carrier, *list, power, powerClass));
        EXPECT_DOUBLE_EQ(power, c.power) << c.carrier;
        EXPECT_EQ(powerClass, c.powerClass) << c.carrier;
    }
    double power = -1;
    std::uint8_t powerClass = 9;
    // Carrier 3 and an empty list are refused with both outputs untouched, as the two checks after
    // this show.
    EXPECT_FALSE(manager_.ReadUnifiedTxInfo(3, *list, power, powerClass));
    EXPECT_FALSE(manager_.ReadUnifiedTxInfo(0, *PropertyList(), power, powerClass));
    EXPECT_DOUBLE_EQ(power, -1);
    EXPECT_EQ(powerClass, 9);
}

TEST_F(Decoding, ExecutionTimesAreTheLastItemsLow32BitsInMilliseconds) {
    auto list = PropertyList({{16, 800}, {24, 3000}, {19, 1500}, {16, 0x1000004B0}});
    // The second property 16 replaces the 800 of the first. 0x1000004B0 keeps its low 32 bits,
    // 0x4B0 = 1200, which divided by 1000 is 1.2.
    EXPECT_DOUBLE_EQ(manager_.ReadProperty16Milli(*list), 1.2);
    EXPECT_DOUBLE_EQ(manager_.ReadProperty24Milli(*list), 3.0);
    EXPECT_DOUBLE_EQ(manager_.ReadProperty19Milli(0, *list), 1.5);
    auto without = PropertyList({{17, 800}});
    EXPECT_DOUBLE_EQ(manager_.ReadProperty16Milli(*without), 0.0);
    EXPECT_DOUBLE_EQ(manager_.ReadProperty19Milli(1, *without), 0.0);
    EXPECT_DOUBLE_EQ(manager_.GetCarrierStoredValueMilli(0), 0.0) << "no carrier";
}

TEST_F(Decoding, CarrierDevicePropertyOfTheMatchingBlock) {
    auto in = ftm_test::DefaultInputs();
    in->m_DLCAType = KORA_NR_CA_2DLCA;
    in->m_CarrierData[1] = ftm_test::Carrier();
    ftm_test::Allocate(in->m_CarrierData[0]);  // transmit device 1
    ftm_test::Allocate(in->m_CarrierData[1], 100);
    FtmFrequencyAdjustment adjustment;
    std::uint32_t error = 0;
    // The carriers must be configured first, because the reader compares property 3 with the
    // transmit device of the carrier asked for: 1 for carrier 0 and 101 for carrier 1.
    ASSERT_TRUE(manager_.ConfigureRadio(nullptr, *in, adjustment, true, nullptr, &error, false));

    // Property 2 opens a block, 3 names its device and 14 holds the value. The third block's
    // device has 1 in its low 32 bits but is compared in full, so 99 is passed over, and the
    // fourth block names no device.
    auto list = PropertyList({{2, 0}, {3, 1}, {14, 77}, {2, 1}, {3, 101}, {14, 88}, {2, 2}, {3, 0x100000001},
                              {14, 99}, {2, 3}, {14, 66}});
    EXPECT_EQ(manager_.ReadCarrierDeviceProperty(0, *list), 77u) << "high bits set: no match";
    EXPECT_EQ(manager_.ReadCarrierDeviceProperty(1, *list), 88u);
    auto twice = PropertyList({{2, 0}, {3, 1}, {14, 77}, {2, 1}, {3, 1}, {14, 55}});
    EXPECT_EQ(manager_.ReadCarrierDeviceProperty(0, *twice), 55u) << "the last match wins";
    // A new block forgets the match: one without a device of its own gives
    // nothing.
    auto unnamed = PropertyList({{2, 0}, {3, 1}, {14, 77}, {2, 1}, {14, 44}});
    EXPECT_EQ(manager_.ReadCarrierDeviceProperty(0, *unnamed), 77u);
    EXPECT_EQ(manager_.ReadCarrierDeviceProperty(0, *PropertyList()), 0u);
    // One more than the 512 items a list can hold. The items that just gave 55 are still there,
    // but the count makes the whole list unreadable.
    twice->count = 513;
    EXPECT_EQ(manager_.ReadCarrierDeviceProperty(0, *twice), 0u);
}

TEST_F(Decoding, SelfTestMaskBitsPerType) {
    // Bits every type checks, one bit 31 that none checks.
    for (std::uint32_t bit : {0u, 7u, 13u, 15u, 22u, 23u, 25u, 26u, 27u, 29u})
        for (std::uint32_t type : {4u, 7u, 183u, 1000u})
            EXPECT_FALSE(FtmRfTest_CheckPropertyMask(1u << bit, type)) << bit << " " << type;
    // True means that no bit checked for this type is set. An empty mask therefore passes for each
    // type, and so does bit 31 alone.
    for (std::uint32_t type : {4u, 5u, 105u, 1000u}) {
        EXPECT_TRUE(FtmRfTest_CheckPropertyMask(0, type));
        EXPECT_TRUE(FtmRfTest_CheckPropertyMask(1u << 31, type));
    }
    // The bits only some types check; a type of its own checks them all.
    const struct {
        // The position of the bit, shifted into a mask below, with the types for which it counts
        // as a failure.
        std::uint32_t bit;
        std::vector<std::uint32_t> types;
    } conditional[] = {{14, {7}},      {16, {4}},      {17, {5, 9}}, {18, {6, 37, 38}}, {19, {7}},
                       {20, {10}},     {21, {178}},    {24, {183}},  {28, {39}},        {30, {105}}};
    const std::uint32_t known[] = {4, 5, 6, 7, 9, 10, 37, 38, 39, 105, 178, 183};
    for (const auto& c : conditional) {
        for (std::uint32_t type : known) {
            const bool checked = std::find(c.types.begin(), c.types.end(), type) != c.types.end();
            // Bit 17, for example, fails types 5 and 9 and passes for type 4.
            EXPECT_EQ(FtmRfTest_CheckPropertyMask(1u << c.bit, type), !checked) << c.bit << " " << type;
        }
        // Type 1000 is not in the table and gets the strict treatment: each conditional bit fails
        // it.
        EXPECT_FALSE(FtmRfTest_CheckPropertyMask(1u << c.bit, 1000)) << c.bit;
    }
}

TEST_F(Decoding, SelfTestMaskEvaluatesTheSwitchedMeasurements) {
    auto in = ftm_test::DefaultInputs();
    in->m_SelfTestMeasULPower = true;
    in->m_SelfTestMeasSem = true;
    TxSelfTestResult result;
    result.passEvm = true;  // not switched on: left alone
    manager_.EvaluateSelfTestErrorMask(*in, result, 1u << 21);
    // The mask is kept whole in the result. In the table above bit 21 fails type 178 alone among
    // the listed types, and here it fails passSem while passPower holds.
    EXPECT_EQ(result.errorMask, 1u << 21);
    EXPECT_TRUE(result.passPower);
    EXPECT_FALSE(result.passSem);
    EXPECT_TRUE(result.passEvm);
}

TEST_F(Decoding, CapabilityValues) {
    FtmCapabilityRecord record;
    // 1ull << 35 does not fit 32 bits, so it shows that property 4 keeps its full width. Property
    // 9 is passed over without disturbing the others.
    Manager::ReadCapability(*PropertyList({{3, 7}, {4, 1ull << 35}, {5, 1}, {6, 2}, {9, 9}}), record);
    EXPECT_EQ(record.property3, 7u);
    EXPECT_EQ(record.property4, 1ull << 35);
    EXPECT_EQ(record.property5, 1u);
    EXPECT_EQ(record.property6, 2u);
}

}  // namespace

namespace {

TEST(ManagerState, ANewManager) {
    KORA_Session session;
    const ftm_test::Manager manager(&session);
    EXPECT_TRUE(manager.GetCarriers().empty());
    EXPECT_TRUE(manager.GetCalPathKeys().empty());
    EXPECT_TRUE(manager.GetPathList().empty());
    EXPECT_TRUE(manager.GetRadioConfigEntries().empty());
    EXPECT_TRUE(manager.GetRecommendedAllocationFlag());
    EXPECT_FALSE(manager.GetExecutionTimeFlag());
    EXPECT_FALSE(manager.GetScsSupport());
    EXPECT_FALSE(manager.GetPointAFlag());
    // The handle comes from the session's test manager, so managers on one session share it, while
    // another session brings its own.
    EXPECT_EQ(manager.GetSequenceManager(), KORA_TestManager::GetTestManager(&session)->GetSequenceManagerHandle());
    KORA_Session other;
    const ftm_test::Manager second(&other);
    EXPECT_NE(second.GetSequenceManager(), manager.GetSequenceManager());
}

TEST(CalPathKeys, OnlyTheBandsAndPathsTheRecordHolds) {
    // Counts beyond the record's arrays, as a handset could report them.
    auto record = std::make_unique<FTM_UNIFIED_TX_RX_CAL_PATH_INFO>();
    record->bandCount = 0xFFFF;
    for (std::size_t b = 0; b < FTM_CAL_PATH_MAX_BANDS; ++b) {
        // Only the last band claims too many paths, so the limit on bands and the limit on paths
        // are both reached in one run.
        record->bands[b].pathCount = b == FTM_CAL_PATH_MAX_BANDS - 1 ? 0xFFFF : 1;
        for (std::size_t p = 0; p < FTM_CAL_PATH_MAX_PATHS; ++p) {
            FTM_UNIFIED_CAL_PATH& path = record->bands[b].paths[p];
            // Band and path number make each key distinct, so the size of the set is the exact
            // number of paths read.
            path.rfmPathProperty.device = static_cast<std::uint16_t>(b);
            path.rfmPathProperty.signalPath = static_cast<std::uint16_t>(p);
            path.pathBytes[0] = 3;
        }
    }
    CalPathKeySet keys;
    CollectCalPathKeys(*record, keys);
    // 61 bands give one key each, and the last band gives its full 1000 paths and nothing beyond
    // them.
    EXPECT_EQ(keys.size(), 61u + 1000u);
    // Duplicates are kept once; the first one inserted stays.
    record->bandCount = 2;
    record->bands[0].pathCount = 2;
    record->bands[0].paths[1] = record->bands[0].paths[0];
    // The antenna number is not part of what makes two keys equal. The copy with 9 is therefore a
    // duplicate, and the 3 inserted first remains.
    record->bands[0].paths[1].pathBytes[0] = 9;
    // The paths of this band are still filled in, but a count of zero keeps them out.
    record->bands[1].pathCount = 0;
    CalPathKeySet two;
    CollectCalPathKeys(*record, two);
    ASSERT_EQ(two.size(), 1u);
    EXPECT_EQ(two.begin()->antennaNumber, 3);
}

}  // namespace
