// Placing the carriers of a test from their own settings, and the check of all
// of them before any is placed.

#include <gtest/gtest.h>

#include "algorithm_station.h"

using namespace algorithm_test;

namespace {

// n78 with two downlink carriers: the PCC 100 MHz at 30 kHz LOW, SCC1 40 MHz at
// 60 kHz HIGH, SCC1 left active (as the last attribute of a delivery leaves it).
void TwoCarriers(Start& start, const char* sccChannel = "HIGH") {
    start.Deliver({{"NR_BAND", "78"},
                   {"NR_NUM_DL_CARRIERS", "2"},
                   {"NR_CH_BANDWIDTH", "100"},
                   {"NR_SUB_CARRIER_SPACING", "30"},
                   {"NR_OPT_CHANNEL", "LOW"},
                   {"NR_CARRIER", "SCC1"},
                   {"NR_CH_BANDWIDTH", "40"},
                   {"NR_SUB_CARRIER_SPACING", "60"},
                   {"NR_OPT_CHANNEL", sccChannel}});
}

TEST(CarrierPlacement, EachCarrierFromItsOwnSettingsAndTheActiveOneMirrored) {
    Station station;
    Start start(&station.session);
    station.Bind(start);
    TwoCarriers(start);
    start.Place_Carriers();
    // 3350.01 MHz (623334) and 3780 MHz (652000): n78's LOW 100 MHz and HIGH
    // 40 MHz carriers on the 30 kHz raster.
    const KORA_SUB6_CC_Data& pcc = start.Block(0);
    EXPECT_EQ(pcc.m_DLChannel, 623334u);
    EXPECT_EQ(pcc.m_ULChannel, 623334u);
    EXPECT_NEAR(pcc.m_ULFrequencyMHz, 3350.01, 1e-9);
    EXPECT_EQ(pcc.m_DuplexMode, KORA_NR_DUPLEX_TDD);
    const KORA_SUB6_CC_Data& scc = start.Block(1);
    EXPECT_EQ(scc.m_DLChannel, 652000u);
    EXPECT_NEAR(scc.m_DLFrequencyMHz, 3780.0, 1e-9);
    // The centre offset of the PCC (273 RBs at 30 kHz) in the internals.
    EXPECT_NEAR(start.Internals().m_CenterOffsetMHz, 49.14, 1e-9);
    // The current fields show the active SCC1, and the next attribute keeps it.
    EXPECT_EQ(start.Inputs().m_DLChannel, 652000u);
    start.Deliver({{"NR_UL_POWER", "10"}});
    EXPECT_EQ(start.Block(1).m_DLChannel, 652000u);
    EXPECT_EQ(start.Block(0).m_DLChannel, 623334u);
}

TEST(CarrierPlacement, EveryCarrierIsCheckedBeforeAnyIsPlaced) {
    Station station;
    Start start(&station.session);
    station.Bind(start);
    // SCC1 given an odd channel: off the 60 kHz carrier's raster.
    TwoCarriers(start, "652001");
    const std::uint32_t before = start.Block(0).m_DLChannel;
    EXPECT_EQ(ThrownText([&] { start.Place_Carriers(); }),
              "SCC1: NR_OPT_CHANNEL 652001 is off the channel raster of band n78 for a 60 kHz carrier (the "
              "multiples of 2: 652000 or 652002)");
    EXPECT_EQ(start.Block(0).m_DLChannel, before) << "the PCC was not placed either";
}

TEST(CarrierPlacement, TheAllocationIsJudgedOnlyWhereTheHandsetTransmits) {
    // n1 at 5 MHz and 15 kHz has 25 RBs: the default 51 do not fit.
    for (const char* trigger : {"Tx", "Rx"}) {
        SCOPED_TRACE(trigger);
        Station station;
        Start start(&station.session);
        station.Bind(start);
        start.Deliver({{"BASE_COMMON_TRIGGER_TYPE", trigger},
                       {"NR_BAND", "1"},
                       {"NR_CH_BANDWIDTH", "5"},
                       {"NR_SUB_CARRIER_SPACING", "15"},
                       {"NR_OPT_CHANNEL", "MID"}});
        const std::string thrown = ThrownText([&] { start.Place_Carriers(); });
        if (std::string(trigger) == "Tx")
            EXPECT_EQ(thrown.rfind("PCC: NR_UL_RB_START 0 and NR_UL_RB_NUMBER_OF 51", 0), 0u) << thrown;
        else
            EXPECT_EQ(thrown, "<nothing thrown>");
    }
}

}  // namespace
