// The carrier copy of the attribute chain: the current-carrier fields mirror
// the active carrier's block, a carrier switch loads the stored block, and an
// associated carrier lends its band.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "algorithm_station.h"

using namespace algorithm_test;

TEST(CarrierChain, EachCarrierKeepsItsOwnBlock) {
    Station station;
    Measure m(&station.session);
    m.Deliver({{"NR_BAND", "n78"}, {"NR_UL_POWER", "20"}, {"NR_CARRIER", "SCC1"}, {"NR_UL_POWER", "10"}});
    EXPECT_DOUBLE_EQ(m.Block(0).m_ULPower, 20.0);
    EXPECT_DOUBLE_EQ(m.Block(1).m_ULPower, 10.0);
    EXPECT_DOUBLE_EQ(m.Inputs().m_ULPower, 10.0);
    EXPECT_EQ(m.Cache().m_AppliedCarrier, 1);
    m.Deliver({{"NR_CARRIER", "PCC"}});
    EXPECT_DOUBLE_EQ(m.Inputs().m_ULPower, 20.0);
    EXPECT_DOUBLE_EQ(m.Block(1).m_ULPower, 10.0);
    // A carrier switched to for the first time shows its defaults, not the
    // fields of the carrier before: block 1's uplink is off.
    m.Deliver({{"NR_UPLINK_ACTIVE", "TRUE"}, {"NR_CARRIER", "SCC2"}});
    EXPECT_FALSE(m.Inputs().m_UplinkActive);
    EXPECT_TRUE(m.Block(0).m_UplinkActive);
}

// After a construction nothing is copied until the first attribute, which
// copies the current defaults into block 0, whether the name is known or not;
// the current fields and the blocks start with different channels.
TEST(CarrierChain, AnUnknownNameStillCopiesTheCurrentFields) {
    Station station;
    Measure m(&station.session);
    EXPECT_EQ(m.Block(0).m_DLChannel, 636074u);
    EXPECT_FALSE(m.AddAttribute("SOMETHING_ELSE", "1"));
    EXPECT_EQ(m.Block(0).m_DLChannel, 636686u);
    EXPECT_EQ(m.Block(1).m_DLChannel, 636074u);
    m.Inputs().m_DLPower = -70.0;  // a plug-in's write to the current fields
    EXPECT_FALSE(m.AddAttribute("OTHER_NAME", "x"));
    EXPECT_DOUBLE_EQ(m.Block(0).m_DLPower, -70.0);
}

// The four sub-band fields go to the block only: the new carrier inherits what
// was current before the switch.
TEST(CarrierChain, TheSubBandIsCarriedIntoTheNextCarrier) {
    Station station;
    Measure m(&station.session);
    m.Deliver({{"NR_SUB_BAND_ID", "B"}, {"NR_SUB_BAND_UL_CHANNEL_RANGE", "100,200"}, {"NR_CARRIER", "SCC1"}});
    EXPECT_EQ(m.Block(1).m_SubBandId, KORA_NR_SUB_BAND_B);
    EXPECT_TRUE(m.Block(1).m_SubBandULChannelRangeSet);
    EXPECT_EQ(m.Block(1).m_SubBandULChannelLow, 100u);
    EXPECT_EQ(m.Block(1).m_SubBandULChannelHigh, 200u);
    // Switching back keeps the current sub-band as it is (block 0 holds B too).
    m.Deliver({{"NR_SUB_BAND_ID", "D"}, {"NR_CARRIER", "PCC"}});
    EXPECT_EQ(m.Inputs().m_SubBandId, KORA_NR_SUB_BAND_D);
    EXPECT_EQ(m.Block(0).m_SubBandId, KORA_NR_SUB_BAND_D);
}

// With carrier 2 active, the associated carrier lends band, channel range and
// duplex mode in the same call, and again after every later attribute while
// the current flag stays set; the block's own channels become current.
TEST(CarrierChain, AnAssociatedCarrierLendsItsBand) {
    Station station;
    Measure m(&station.session);
    m.Deliver({{"NR_BAND", "n1"}, {"NR_OPT_CHANNEL", "HIGH"}});
    m.Block(2).m_ChannelRange = CHANNEL_RANGE_MID;
    m.Block(2).m_DLChannel = 1111;
    m.Block(2).m_ULChannel = 2222;
    m.Deliver({{"NR_CARRIER", "SCC2"},
               {"NR_BAND", "n78"},
               {"NR_UL_RB_START", "12"},
               {"NR_INTRA_ASSOC_CARRIER", "PCC"}});
    KORA_SUB6_CC_Data& block = m.Block(2);
    EXPECT_EQ(block.m_Band, 1);
    EXPECT_EQ(block.m_ChannelRange, CHANNEL_RANGE_HIGH);
    EXPECT_EQ(block.m_DuplexMode, KORA_NR_DUPLEX_FDD);
    EXPECT_EQ(m.Inputs().m_Band, 1);
    EXPECT_EQ(m.Inputs().m_DuplexMode, KORA_NR_DUPLEX_FDD);
    EXPECT_EQ(m.Inputs().m_DLChannel, 1111u);
    EXPECT_EQ(m.Inputs().m_ULChannel, 2222u);
    EXPECT_EQ(m.Inputs().m_ChannelRange, CHANNEL_RANGE_MID) << "the current range is not changed";
    EXPECT_EQ(m.Inputs().m_ULRBStart, 12);
    EXPECT_FALSE(block.m_IntraAssocCarrierSet);
    EXPECT_TRUE(m.Inputs().m_IntraAssocCarrierSet);

    m.Deliver({{"NR_BAND", "n78"}});
    EXPECT_EQ(block.m_Band, 1) << "overridden again in the same call";
    EXPECT_EQ(m.Inputs().m_Band, 1);

    // Cleared current flag: the block's own band stays.
    m.Inputs().m_IntraAssocCarrierSet = false;
    m.Deliver({{"NR_BAND", "n78"}});
    EXPECT_EQ(block.m_Band, 78);
    // On carrier 0 an association is never applied.
    m.Deliver({{"NR_CARRIER", "PCC"}, {"NR_INTRA_ASSOC_CARRIER", "SCC2"}, {"NR_BAND", "n41"}});
    EXPECT_EQ(m.Block(0).m_Band, 41);
}

// A refused association leaves the index at -1 with the flag set: the
// association is skipped with an error, never a block -1.
TEST(CarrierChain, AnAssociationOutsideTheTenCarriersIsSkipped) {
    Station station;
    Measure m(&station.session);
    m.Deliver({{"NR_CARRIER", "SCC1"}, {"NR_BAND", "n41"}});
    EXPECT_EQ(ThrownText([&] { m.AddAttribute("NR_INTRA_ASSOC_CARRIER", "SCC12"); }),
              "Invalid NR Active Carrier Type (SCC12)");
    EXPECT_TRUE(m.Inputs().m_IntraAssocCarrierSet);
    EXPECT_EQ(m.Inputs().m_IntraAssocCarrier, -1);
    m.Deliver({{"NR_UL_POWER", "3"}});
    EXPECT_EQ(m.Block(1).m_Band, 41);
    EXPECT_DOUBLE_EQ(m.Block(1).m_ULPower, 3.0);
    EXPECT_EQ(
        station.Errors(),
        std::vector<std::string>{"Invalid NR intra-band associated carrier (-1) of carrier 1: not applied"});

    // A plug-in that writes an index out of range is refused the same way.
    m.Inputs().m_IntraAssocCarrier = 10;
    m.Deliver({{"NR_UL_POWER", "4"}});
    ASSERT_EQ(station.Errors().size(), 2u);
    EXPECT_EQ(station.Errors().back(),
              "Invalid NR intra-band associated carrier (10) of carrier 1: not applied");
}

// A refused value ends the attribute before the carrier copy: the current
// field holds the marker, the block what it held before.
TEST(CarrierChain, ARefusedValueIsNotCopiedIntoTheBlock) {
    Station station;
    Measure m(&station.session);
    m.Deliver({{"NR_CH_BANDWIDTH", "50"}});
    EXPECT_EQ(ThrownText([&] { m.AddAttribute("NR_CH_BANDWIDTH", "45"); }), "Invalid NR_CH_BANDWIDTH (45)");
    EXPECT_EQ(m.Inputs().m_Bandwidth, 400001);
    EXPECT_EQ(m.Block(0).m_Bandwidth, NR5G_BW_50MHZ);
    // A numeric carrier outside 0 to 9 is refused and nothing is switched.
    EXPECT_EQ(ThrownText([&] { m.AddAttribute("NR_CARRIER", "11"); }), "Invalid NR Active Carrier Type (11)");
    EXPECT_EQ(m.Inputs().m_ActiveCarrier, 0);
    EXPECT_EQ(m.Cache().m_AppliedCarrier, 0);
    m.Deliver({{"NR_UL_POWER", "1"}});
    EXPECT_EQ(m.Block(0).m_Bandwidth, 400001) << "the next attribute copies the marker";

    // An active carrier a plug-in wrote out of range is logged, never indexed.
    m.Inputs().m_ActiveCarrier = 12;
    EXPECT_TRUE(m.AddAttribute("NR_UL_POWER", "2"));
    EXPECT_EQ(station.Errors(),
              std::vector<std::string>{"Invalid NR active carrier (12): the carrier fields are not copied"});
}

// SetGenericCarrierData brings a block into the current fields without
// switching; the next attribute copies them into the active block.
TEST(CarrierChain, GenericCarrierDataLoadsABlockWithoutSwitching) {
    Station station;
    Measure m(&station.session);
    m.Deliver(
        {{"NR_UL_POWER", "21"}, {"NR_SUB_BAND_ID", "C"}, {"NR_CARRIER", "SCC1"}, {"NR_UL_POWER", "11"}});
    m.Block(0).m_DLFrequencyMHz = 2140.0;
    m.Block(0).m_SubBandId = KORA_NR_SUB_BAND_A;
    m.SetGenericCarrierData(&m.Inputs(), &m.Block(0));
    EXPECT_DOUBLE_EQ(m.Inputs().m_ULPower, 21.0);
    EXPECT_DOUBLE_EQ(m.Inputs().m_DLFrequencyMHz, 2140.0);
    EXPECT_EQ(m.Inputs().m_SubBandId, KORA_NR_SUB_BAND_C) << "the sub-band is not loaded";
    EXPECT_EQ(m.Inputs().m_ActiveCarrier, 1);
    EXPECT_EQ(m.Cache().m_AppliedCarrier, 1);
    m.Deliver({{"NR_DL_POWER", "-50"}});
    EXPECT_DOUBLE_EQ(m.Block(1).m_ULPower, 21.0);
    EXPECT_DOUBLE_EQ(m.Block(1).m_DLFrequencyMHz, 2140.0);
    m.SetGenericCarrierData(nullptr, &m.Block(0));
    m.SetGenericCarrierData(&m.Inputs(), nullptr);
}

// Every mirrored field goes both ways; the three spare fields of a block
// stay with the block.
TEST(CarrierChain, TheBlockSparesAreNotMirrored) {
    Station station;
    Measure m(&station.session);
    m.Block(3).m_CarrierSpare1 = 1;
    m.Block(3).m_CarrierSpare2 = 2;
    m.Block(3).m_CarrierSpare3 = 3;
    m.Block(3).m_TxPllId = 55;
    m.Block(3).m_RxAntennaPath[1] = 66;
    m.Block(3).m_PowerClassSpare = 77;
    m.Deliver({{"NR_CARRIER", "SCC3"}});
    EXPECT_EQ(m.Inputs().m_TxPllId, 55);
    EXPECT_EQ(m.Inputs().m_RxAntennaPath[1], 66);
    EXPECT_EQ(m.Inputs().m_PowerClassSpare, 77);
    m.Deliver({{"NR_CARRIER", "SCC4"}, {"NR_TX_PLL_ID", "8"}});
    EXPECT_EQ(m.Block(4).m_TxPllId, 8);
    EXPECT_EQ(m.Block(4).m_CarrierSpare1, 9999);
    EXPECT_EQ(m.Block(4).m_CarrierSpare2, 10);
    EXPECT_EQ(m.Block(4).m_CarrierSpare3, 1023);
    EXPECT_EQ(m.Block(3).m_CarrierSpare2, 2);
}

// Distinct bytes in every carrier field of the current fields (the bool
// fields the opposite of the block's), then a name nobody knows: each field
// arrives whole in the same field of the active block, and the fields of the
// block that are no carrier fields keep theirs.
TEST(CarrierChain, EveryCarrierFieldArrivesInItsOwnBlockField) {
    Station station;
    Measure m(&station.session);
    EXPECT_FALSE(m.AddAttribute("SOMETHING_ELSE", "1"));
    KORA_Algorithm_Vantor_SUB6_Inputs& in = m.Inputs();
    KORA_SUB6_CC_Data& block = m.Block(0);
    block.m_CarrierSpare1 = 0x1111;
    block.m_CarrierSpare2 = 0x2222;
    block.m_CarrierSpare3 = 0x3333;
    unsigned char next = 1;
    const auto fill = [&](auto& field) {
        auto* bytes = reinterpret_cast<unsigned char*>(&field);
        for (std::size_t i = 0; i < sizeof field; ++i) {
            bytes[i] = next++;
        }
    };
#define KORA_CARRIER_FIELDS(X)                                                                             \
    X(m_Band) X(m_SubBandId) X(m_SubBandULChannelHigh) X(m_SubBandULChannelLow) X(m_ChannelRange)          \
    X(m_PointAChannel) X(m_BandwidthPartOffset) X(m_DLChannel) X(m_ULChannel) X(m_DLFrequencyMHz)          \
    X(m_ULFrequencyMHz) X(m_DLPointAChannel) X(m_ULPointAChannel) X(m_Bandwidth) X(m_SubCarrierSpacing)    \
    X(m_IntraAssocCarrier) X(m_DLPower) X(m_ULPower) X(m_RBAllocation) X(m_ULRBStart) X(m_ULRBNumberOf)    \
    X(m_ULRBSpare) X(m_DuplexMode) X(m_ULModulationType) X(m_DLModulationType) X(m_OfdmType)               \
    X(m_ULPowerClassOverride) X(m_PowerClassSpare) X(m_TxDutyCycleContinuous) X(m_TxDutyCyclePattern)      \
    X(m_TuneRxChainMask) X(m_SelectedRxChainMask) X(m_OverrideLnaState) X(m_LnaState) X(m_RxDevice)        \
    X(m_RxSignalPath) X(m_RxAntennaPath) X(m_RxPllId) X(m_RxAntennaNumber) X(m_TxDevice) X(m_TxSignalPath) \
    X(m_TxAntennaPath) X(m_TxPllId) X(m_TxAntennaNumber)
#define KORA_CARRIER_FLAGS(X)                                                                              \
    X(m_SubBandULChannelRangeSet) X(m_UplinkActive) X(m_IntraContiguous) X(m_IntraAssocCarrierSet)        \
    X(m_MeasRxLevel) X(m_MeasEstSen)
#define KORA_FILL(field) fill(in.field);
#define KORA_FLIP(field) in.field = !block.field;
    KORA_CARRIER_FIELDS(KORA_FILL)
    KORA_CARRIER_FLAGS(KORA_FLIP)
    EXPECT_FALSE(m.AddAttribute("OTHER_NAME", "x"));
#define KORA_EXPECT_ARRIVED(field) \
    EXPECT_EQ(std::memcmp(&in.field, &block.field, sizeof block.field), 0) << #field;
#define KORA_EXPECT_FLAG_ARRIVED(field) EXPECT_EQ(in.field, block.field) << #field;
    KORA_CARRIER_FIELDS(KORA_EXPECT_ARRIVED)
    KORA_CARRIER_FLAGS(KORA_EXPECT_FLAG_ARRIVED)
#undef KORA_EXPECT_FLAG_ARRIVED
#undef KORA_EXPECT_ARRIVED
#undef KORA_FLIP
#undef KORA_FILL
#undef KORA_CARRIER_FLAGS
#undef KORA_CARRIER_FIELDS
    EXPECT_EQ(block.m_CarrierSpare1, 0x1111);
    EXPECT_EQ(block.m_CarrierSpare2, 0x2222);
    EXPECT_EQ(block.m_CarrierSpare3, 0x3333);
    EXPECT_EQ(m.Block(1).m_DLChannel, 636074u) << "only the active block is written";
}
