// Records of the NR5G tables that are easy to get wrong: shared keys and shared
// display names, texts with blanks at the end, error codes, formatters, and
// repeated definitions.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "AlgorithmFormatters.h"
#include "NR5G_IDs.h"
#include "ValueFormatters.h"

namespace {

using namespace AlgorithmIDs::NR5G;

void ExpectSameFields(const ParameterIDRecord& a, const ParameterIDRecord& b) {
    EXPECT_EQ(a.key, b.key);
    EXPECT_EQ(a.displayName, b.displayName);
    EXPECT_EQ(a.unit, b.unit);
    EXPECT_EQ(a.level, b.level);
    EXPECT_EQ(a.flag, b.flag);
    EXPECT_EQ(a.formatter, b.formatter);
    EXPECT_EQ(a.radix, b.radix);
}

// A key may belong to two records; each is its own constant and the reports
// name the one they write.
TEST(NR5GIdEdgeCases, RecordsSharingAKeyAreSeparateConstants) {
    const struct {
        const ParameterIDRecord* first;
        const ParameterIDRecord* second;
        const char* key;
        const char* firstName;
        const char* secondName;
    } pairs[] = {
        {&NR5G_TxACLR, &NR5G_TxACLR_2, "NR5G_TxACLR", "Tx ACLR", "Tx_ACLR"},
        {&NR5G_TxModDataEVM_Percentage, &NR5G_TxModDataEVM_Percentage_2, "NR5G_TxModDataEVM_Percentage",
         "Tx Data EVM", "_Tx_Data_EVM_"},
        {&NR5G_TxMod_IBE_Worst[0], &NR5G_TxMod_IBE_Worst_2[0], "NR5G_TxMod_IBE_Worst", "IBE Worst Margin",
         "_IBE_Worst_Margin_"},
        {&NR5G_TxMod_IBE_Worst[1], &NR5G_TxMod_IBE_Worst_2[1], "NR5G_TxMod_IBE_Worst_Ant1",
         "IBE Worst Margin Ant1", "_IBE_Worst_Margin_Ant1_"},
        {&NR5G_AvgTxPwr_SelfTest, &NR5G_AvgTxPwr_SelfTest_2, "NR5G_AvgTxPwr_SelfTest", "Tx Power_SelfTest",
         "_Tx Power_SelfTest_"},
        {&NR5G_TxMod_Spec_Flat_R12_SelfTest, &NR5G_TxMod_Spec_Flat_R12_SelfTest_2,
         "NR5G_TxMod_Spec Flat R12_SelfTest", "MaxR1minusMinR2_SelfTest", "_MaxR1minusMinR2_SelfTest_"},
        {&NR5G_txOnPwr, &NR5G_txOnPwr_2, "NR5G_txOnPwr", "Tx On Power", "Tx On Power"},
    };
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.key);
        EXPECT_NE(p.first, p.second);
        EXPECT_EQ(p.first->key, p.key);
        EXPECT_EQ(p.second->key, p.key);
        EXPECT_EQ(p.first->displayName, p.firstName);
        EXPECT_EQ(p.second->displayName, p.secondName);
    }
}

// Second records need not mirror the first in anything but the key.
TEST(NR5GIdEdgeCases, SecondRecordsKeepTheirOwnTexts) {
    EXPECT_EQ(NR5G_TxMod_IBE_Carr_Lkg_Power[0].unit, "dBc");
    EXPECT_EQ(NR5G_TxMod_IBE_Carr_Lkg_Power_2[0].unit, "dB");
    EXPECT_EQ(NR5G_TxMod_IBE_Carr_Lkg_Power_2[0].displayName, "_IBE_Carr_Lkg_");
    EXPECT_EQ(NR5G_TxMod_IBE_IQImg_Power_2[0].displayName, "_IBE_IQImg_");
    // The same display name on two keys: the report writes the one with "%".
    EXPECT_EQ(NR5G_TxModDataEVM.displayName, NR5G_TxModDataEVM_Percentage.displayName);
    EXPECT_EQ(NR5G_TxModDataEVM.unit, "");
    EXPECT_EQ(NR5G_TxModDataEVM_Percentage.unit, "%");
    // Transmit on/off power: two records per key, by unit.
    EXPECT_EQ(NR5G_txOnPwr.unit, "dBm");
    EXPECT_EQ(NR5G_txOnPwr_2.unit, "dBm/MHz");
    EXPECT_EQ(NR5G_txOffPwr.unit, "dBm");
    EXPECT_EQ(NR5G_txOffPwr_2.unit, "dBm/MHz");
    // The antenna-1 names that put an underscore before Ant1.
    EXPECT_EQ(NR5G_TxMod_IBE_IQImg[1].displayName, "IBE IQImg Margin_Ant1");
    EXPECT_EQ(NR5G_TxMod_IBE_IQImg_RB[1].displayName, "IBE IQImg RB_Ant1");
    EXPECT_EQ(Ripple_Range_1[1].key, "Ripple_Range_1_Ant1");
    EXPECT_EQ(Ripple_Range_1[1].displayName, "Ripple_Range_1_Ant1");
}

// The search records defined twice are equal in every field, and still two
// objects.
TEST(NR5GIdEdgeCases, RepeatedSearchDefinitionsAreEqualButSeparate) {
    const std::pair<const ParameterIDRecord*, const ParameterIDRecord*> repeats[] = {
        {&NR5G_search_step, &NR5G_search_step_2},
        {&NR5G_search_tol, &NR5G_search_tol_2},
        {&NR5G_max_search_range, &NR5G_max_search_range_2},
    };
    for (const auto& [a, b] : repeats) {
        SCOPED_TRACE(a->key);
        EXPECT_NE(a, b);
        ExpectSameFields(*a, *b);
        EXPECT_EQ(a->level, 1000);
    }
}

// Blanks belong to the texts, at the end as much as inside.
TEST(NR5GIdEdgeCases, BlanksArePartOfTheTexts) {
    EXPECT_EQ(NR5G_Handover_Old_SCS_.key, "NR5G_Handover_Old_SCS ");
    EXPECT_EQ(NR5G_Handover_Old_SCS_.key.size(), 22u);
    EXPECT_EQ(NR5G_Handover_Old_RF_InputPort_.key, "NR5G_Handover_Old_RF_InputPort ");
    EXPECT_EQ(NR5G_Handover_Old_RF_InputPort_.key.size(), 31u);
    EXPECT_EQ(NR5G_Handover_Old_RF_OutputPort.key, "NR5G_Handover_Old_RF_OutputPort");
    EXPECT_EQ(NR5G_Handover_Old_Band.key, "NR5G_Handover_Old_Band");
    EXPECT_EQ(NR5G_Rx_Test_Category_.key, "NR5G_Rx_Test_Category ");
    EXPECT_EQ(NR5G_Rx_Test_Category_.displayName, "NR5G_Rx_Test_Category ");
    EXPECT_EQ(NR5G_SelfTest_EVM_100.displayName, "EVM ");
    EXPECT_EQ(Override_Power_Class.key, "Override Power Class");
    EXPECT_EQ(Time_Offset_Layer_V.key, "Time Offset Layer V");
    EXPECT_EQ(NR5G_TxMod_Spec_Flat_R1_SelfTest.key, "NR5G_TxMod_Spec Flat R1_SelfTest");
    // An empty unit is a text of length 0, not a blank.
    EXPECT_TRUE(NR5G_TxMod_IBE_Worst_RB[0].unit.empty());
    EXPECT_TRUE(NR5G_Meas_Integ.unit.empty());
}

// Six self-test values carry the error code of their limit check; their
// placeholders and every delta carry 1.
TEST(NR5GIdEdgeCases, SelfTestValuesCarryTheirErrorCodes) {
    const std::pair<const ParameterIDRecord*, std::int32_t> codes[] = {
        {&NR5G_AvgTxPwr_SelfTest, 586},
        {&NR5G_TxMod_AvgEVM_SelfTest, 593},
        {&NR5G_TxMod_Spec_Flat_R1_SelfTest, 599},
        {&NR5G_TxMod_Spec_Flat_R2_SelfTest, 600},
        {&NR5G_TxMod_Spec_Flat_R12_SelfTest, 601},
        {&NR5G_TxMod_Spec_Flat_R21_SelfTest, 602},
        {&NR5G_AvgTxPwr_SelfTest_2, 1},
        {&NR5G_TxMod_AvgEVM_SelfTest_2, 1},
        {&NR5G_TxMod_Spec_Flat_R12_SelfTest_2, 1},
        {&NR5G_TxMod_AvgEVM_Delta, 1},
        {&NR5G_AvgTxPwr_Delta, 1},
        // The record the flatness report writes under the same display name
        // as the 601 record.
        {&MaxR1minusMinR2_SelfTest_2, 1},
    };
    for (const auto& [record, code] : codes) {
        SCOPED_TRACE(record->displayName);
        EXPECT_EQ(record->flag, code);
        EXPECT_EQ(record->level, 0);
        EXPECT_EQ(record->formatter, nullptr);
        EXPECT_EQ(record->radix, 10);
    }
    EXPECT_EQ(MaxR1minusMinR2_SelfTest_2.displayName, NR5G_TxMod_Spec_Flat_R12_SelfTest.displayName);
    // The transmit-power delta pair has a key each.
    EXPECT_EQ(NR5G_AvgTxPwr_Delta.key, "NR5G_AvgTxPwr Delta");
    EXPECT_EQ(NR5G_AvgTxPower_Delta.key, "NR5G_AvgTxPower_Delta");
}

// The records that name a formatter name this library's own.
TEST(NR5GIdEdgeCases, FormattedRecordsNameTheirFormatters) {
    const std::pair<const ParameterIDRecord*, ValueFormatter> formatted[] = {
        {&NR5G_Handover_Old_Band, FormatBandValue},
        {&NR5G_Handover_Old_SCS_, AlgorithmIDs::SCSToName},
        {&NR5G_Handover_Old_RF_OutputPort, AlgorithmIDs::PortToName},
        {&NR5G_Handover_Old_RF_InputPort_, AlgorithmIDs::PortToName},
        {&NR5G_Handover_Old_UL_Waveform, AlgorithmIDs::WaveformTypeToName},
        {&NR5G_rxInt1Mod, AlgorithmIDs::InterfererTypeToName},
        {&NR5G_rxInt2Mod, AlgorithmIDs::InterfererTypeToName},
        {&NR5G_LTEulMod, AlgorithmIDs::LteModulationTypeToName},
        {&NR5G_LTEdlMod, AlgorithmIDs::LteModulationTypeToName},
        {&NR5G_Meas_Integ, AlgorithmIDs::MeasIntegrityToName},
        {&NR5G_BeamLockType, AlgorithmIDs::BeamLockTypeToName},
        {&NR5G_UniversalBeamLockType, AlgorithmIDs::BeamLockTypeToName},
        {&NR5G_targetPowerClass, AlgorithmIDs::PowerClassToName},
    };
    for (const auto& [record, formatter] : formatted) {
        SCOPED_TRACE(record->key);
        EXPECT_EQ(record->formatter, formatter);
        EXPECT_EQ(record->level, 0);
    }
    // The other handover records have none.
    EXPECT_EQ(NR5G_PtA_ARFCN.formatter, nullptr);
    EXPECT_EQ(NR5G_Handover_Old_SubFrameSymbolConfig.formatter, nullptr);
    EXPECT_EQ(NR5G_Handover_Old_SubFrameSymbolConfig.level, 1000);
    // Units of the handover and VSWR rows, exactly.
    EXPECT_EQ(NR5G_Handover_Old_SCS_.unit, "KHz");
    EXPECT_EQ(NR5G_Handover_Old_UL_BWList.unit, "KHz");
    EXPECT_EQ(NR5G_VSWR_Phase.unit, "deg");
    EXPECT_EQ(NR5G_UL_BLER.unit, "%");
}

}  // namespace
