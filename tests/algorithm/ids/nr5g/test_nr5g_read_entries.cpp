// The NR5G descriptors that the reports read, by the constant they name: each
// must carry the display name and unit under which its row is written.

#include <gtest/gtest.h>

#include "NR5G_IDs.h"

namespace {

// Pins the text that labels report rows: a local table pairs the address of a descriptor with the
// display name and unit written out by hand, and one loop compares the two. The expected strings
// are literals and are not derived from the descriptors, so a change on the descriptor side shows
// up as a failure here. Rows are independent of one another and their order has no effect on the
// result. A closing count guards the table itself, because a loop over too few rows would still
// pass.
struct ReadEntry {
    // Goes into the failure trace and nowhere else. It is not compared with the descriptor, so a
    // wrong text here would mislabel a failure without causing one. Array elements carry their
    // index, as in "Ripple_Range_1[0]".
    const char* constant;
    // Points at the descriptor object and does not own or copy it, so the loop reads the object's
    // own members. Naming the object in the initialiser also means that removing or renaming a
    // constant stops the build instead of skipping a row.
    const ParameterIDRecord* record;
    // The full expected text, including leading and trailing underscores, which are part of the
    // name: "Tx Power Delta" and "_Tx Power Delta_" belong to two different descriptors.
    const char* displayName;
    // An empty string states that the descriptor must have no unit. It does not mean that the unit
    // goes unchecked.
    const char* unit;
};

// The using-directive lets a row name a descriptor without its namespace. This matters for reading
// the table, since several constants, such as Ripple_Range_1 and TxACLR_Delta, have no NR5G prefix
// to show where they come from.
TEST(NR5GIdReadEntries, EveryReadConstantCarriesItsDisplayNameAndUnit) {
    using namespace AlgorithmIDs::NR5G;
    // Names and units can't be filled in from a neighbouring row. Ripple_Range_1 is in "dB p-p"
    // but its self-test value is in "dB"; self-test power is in "dBm" but its delta is in "dB";
    // the carrier leakage power is in "dBc" where the other two IBE powers are in "dB". The _2
    // variants have no single pattern either: R12_Extreme_SelfTest displays underscores and its _2
    // variant spaces, while for MaxR1minusMinR2_SelfTest it is the variant that has the underscore
    // before SelfTest. For arrays, element 0 alone is listed.
    const ReadEntry entries[] = {
        // Modulation-quality results
        {"NR5G_TxModDMRSEVM_Pct", &NR5G_TxModDMRSEVM_Pct, "Tx DMRS EVM", "%"},
        {"NR5G_TxModDMRSEVM_Pct_Max", &NR5G_TxModDMRSEVM_Pct_Max, "Tx DMRS EVM Max", "%"},
        {"NR5G_TxModDataEVM_Percentage", &NR5G_TxModDataEVM_Percentage, "Tx Data EVM", "%"},
        {"NR5G_TxModDataEVM_Percentage_Max", &NR5G_TxModDataEVM_Percentage_Max, "Tx Data EVM Max", "%"},
        {"NR5G_TxModFreqErr", &NR5G_TxModFreqErr, "Tx Frequency Error", "ppm"},
        {"NR5G_TxModIQOffset_dB", &NR5G_TxModIQOffset_dB, "Tx IQ Offset", "dBc"},
        {"NR5G_TxMod_IBE_Worst[0]", &NR5G_TxMod_IBE_Worst[0], "IBE Worst Margin", "dB"},
        {"NR5G_TxMod_IBE_Worst_RB[0]", &NR5G_TxMod_IBE_Worst_RB[0], "IBE Worst RB", ""},
        {"NR5G_TxMod_IBE_General[0]", &NR5G_TxMod_IBE_General[0], "IBE General Margin", "dB"},
        {"NR5G_TxMod_IBE_General_Power[0]", &NR5G_TxMod_IBE_General_Power[0], "IBE General Power", "dB"},
        {"NR5G_TxMod_IBE_General_RB[0]", &NR5G_TxMod_IBE_General_RB[0], "IBE General RB", ""},
        {"NR5G_TxMod_IBE_IQImg[0]", &NR5G_TxMod_IBE_IQImg[0], "IBE IQImg Margin", "dB"},
        {"NR5G_TxMod_IBE_IQImg_Power[0]", &NR5G_TxMod_IBE_IQImg_Power[0], "IBE IQImg Power", "dB"},
        {"NR5G_TxMod_IBE_IQImg_RB[0]", &NR5G_TxMod_IBE_IQImg_RB[0], "IBE IQImg RB", ""},
        {"NR5G_TxMod_IBE_Carr_Lkg[0]", &NR5G_TxMod_IBE_Carr_Lkg[0], "IBE Carr Lkg Margin", "dB"},
        {"NR5G_TxMod_IBE_Carr_Lkg_Power[0]", &NR5G_TxMod_IBE_Carr_Lkg_Power[0], "IBE Carr Lkg Power", "dBc"},
        {"Ripple_Range_1[0]", &Ripple_Range_1[0], "Ripple_Range_1", "dB p-p"},
        {"Ripple_Range_2[0]", &Ripple_Range_2[0], "Ripple_Range_2", "dB p-p"},
        {"MaxR1minusMinR2[0]", &MaxR1minusMinR2[0], "MaxR1minusMinR2", "dB"},
        {"MaxR2minusMinR1[0]", &MaxR2minusMinR1[0], "MaxR2minusMinR1", "dB"},
        {"MinPeakR1[0]", &MinPeakR1[0], "MinPeakR1", "dB p-p"},
        {"MaxPeakR1[0]", &MaxPeakR1[0], "MaxPeakR1", "dB p-p"},
        {"MinPeakR2[0]", &MinPeakR2[0], "MinPeakR2", "dB p-p"},
        {"MaxPeakR2[0]", &MaxPeakR2[0], "MaxPeakR2", "dB p-p"},
        // Self-test values and deltas
        {"NR5G_TxMod_AvgEVM_SelfTest", &NR5G_TxMod_AvgEVM_SelfTest, "Tx Data EVM_SelfTest", "%"},
        {"NR5G_TxMod_AvgEVM_SelfTest_2", &NR5G_TxMod_AvgEVM_SelfTest_2, "_Tx Data EVM_SelfTest_", "%"},
        {"NR5G_TxMod_AvgEVM_Delta", &NR5G_TxMod_AvgEVM_Delta, "Tx Data EVM Delta", "%"},
        {"NR5G_TxMod_AvgEVM_Delta_2", &NR5G_TxMod_AvgEVM_Delta_2, "_Tx Data EVM Delta_", "%"},
        {"NR5G_TxMod_Spec_Flat_R1_SelfTest", &NR5G_TxMod_Spec_Flat_R1_SelfTest, "Ripple_Range_1_SelfTest",
         "dB"},
        {"NR5G_TxMod_Spec_Flat_R1_SelfTest_2", &NR5G_TxMod_Spec_Flat_R1_SelfTest_2,
         "_Ripple_Range_1_SelfTest_", "dB"},
        {"NR5G_TxMod_Spec_Flat_R2_SelfTest", &NR5G_TxMod_Spec_Flat_R2_SelfTest, "Ripple_Range_2_SelfTest",
         "dB"},
        {"NR5G_TxMod_Spec_Flat_R2_SelfTest_2", &NR5G_TxMod_Spec_Flat_R2_SelfTest_2,
         "_Ripple_Range_2_SelfTest_", "dB"},
        {"NR5G_TxMod_AvgSF_R1_Delta", &NR5G_TxMod_AvgSF_R1_Delta, "Ripple_Range_1 Delta", "dB"},
        {"NR5G_TxMod_AvgSF_R2_Delta", &NR5G_TxMod_AvgSF_R2_Delta, "Ripple_Range_2 Delta", "dB"},
        {"NR5G_TxMod_AvgSF_R12_Delta", &NR5G_TxMod_AvgSF_R12_Delta, "MaxR1minusMinR2 Delta", "dB"},
        {"NR5G_TxMod_AvgSF_R21_Delta", &NR5G_TxMod_AvgSF_R21_Delta, "MaxR2minusMinR1 Delta", "dB"},
        {"NR5G_TxMod_AvgSF_R1_Delta_2", &NR5G_TxMod_AvgSF_R1_Delta_2, "_Ripple_Range_1 Delta_", "dB"},
        {"NR5G_TxMod_AvgSF_R2_Delta_2", &NR5G_TxMod_AvgSF_R2_Delta_2, "_Ripple_Range_2 Delta_", "dB"},
        {"NR5G_TxMod_AvgSF_R12_Delta_2", &NR5G_TxMod_AvgSF_R12_Delta_2, "_MaxR1minusMinR2 Delta_", "dB"},
        {"NR5G_TxMod_AvgSF_R21_Delta_2", &NR5G_TxMod_AvgSF_R21_Delta_2, "_MaxR2minusMinR1 Delta_", "dB"},
        {"R12_Extreme_SelfTest", &R12_Extreme_SelfTest, "R12_Extreme_SelfTest", "dB"},
        {"R21_Extreme_SelfTest", &R21_Extreme_SelfTest, "R21_Extreme_SelfTest", "dB"},
        {"R12_Extreme_SelfTest_2", &R12_Extreme_SelfTest_2, "R12 Extreme SelfTest", "dB"},
        {"R21_Extreme_SelfTest_2", &R21_Extreme_SelfTest_2, "R21 Extreme SelfTest", "dB"},
        {"MaxR1minusMinR2_SelfTest", &MaxR1minusMinR2_SelfTest, "MaxR1minusMinR2 SelfTest", "dB"},
        {"MaxR2minusMinR1_SelfTest", &MaxR2minusMinR1_SelfTest, "MaxR2minusMinR1 SelfTest", "dB"},
        {"MaxR1minusMinR2_SelfTest_2", &MaxR1minusMinR2_SelfTest_2, "MaxR1minusMinR2_SelfTest", "dB"},
        {"MaxR2minusMinR1_SelfTest_2", &MaxR2minusMinR1_SelfTest_2, "MaxR2minusMinR1_SelfTest", "dB"},
        {"MaxPeakR1_SelfTest", &MaxPeakR1_SelfTest, "MaxPeakR1_SelfTest", "dB p-p"},
        {"MaxPeakR2_SelfTest", &MaxPeakR2_SelfTest, "MaxPeakR2_SelfTest", "dB p-p"},
        {"MaxPeakR1_SelfTest_2", &MaxPeakR1_SelfTest_2, "MaxPeakR1 SelfTest", "dB p-p"},
        {"MaxPeakR2_SelfTest_2", &MaxPeakR2_SelfTest_2, "MaxPeakR2 SelfTest", "dB p-p"},
        {"NR5G_AvgTxPwr_SelfTest", &NR5G_AvgTxPwr_SelfTest, "Tx Power_SelfTest", "dBm"},
        {"NR5G_AvgTxPwr_Delta", &NR5G_AvgTxPwr_Delta, "Tx Power Delta", "dB"},
        {"NR5G_AvgTxPwr_SelfTest_2", &NR5G_AvgTxPwr_SelfTest_2, "_Tx Power_SelfTest_", "dBm"},
        {"NR5G_AvgTxPower_Delta", &NR5G_AvgTxPower_Delta, "_Tx Power Delta_", "dB"},
        {"NR5G_TxError_SelfTest", &NR5G_TxError_SelfTest, "Tx Error SelfTest", "dB"},
        {"NR5G_TxError_SelfTest_2", &NR5G_TxError_SelfTest_2, "Tx_Error_SelfTest", "dB"},
        // Spectrum and power results
        {"NR5G_TxACLR", &NR5G_TxACLR, "Tx ACLR", "dB"},
        {"NR5G_TxACLR_SelfTest", &NR5G_TxACLR_SelfTest, "Tx ACLR SelfTest", "dB"},
        {"NR5G_TxACLR_SelfTest_2", &NR5G_TxACLR_SelfTest_2, "_Tx_ACLR_SelfTest_", "dB"},
        {"TxACLR_Delta", &TxACLR_Delta, "Tx ACLR Delta", "dB"},
        {"TxACLR_Delta_2", &TxACLR_Delta_2, "_Tx_ACLR_Delta_", "dB"},
        {"Error_Bitmask_SelfTest", &Error_Bitmask_SelfTest, "Error Bitmask SelfTest", ""},
        {"TxMeasure_Error_Code", &TxMeasure_Error_Code, "Tx Measure Error Code", ""},
        {"NR5G_VSWR_Mag", &NR5G_VSWR_Mag, "VSWR Magnitude", "dB"},
        {"NR5G_VSWR_Phase", &NR5G_VSWR_Phase, "VSWR Phase", "deg"},
        {"NR5G_VSWR_Return_Loss", &NR5G_VSWR_Return_Loss, "VSWR ReturnLoss", "dB"},
        {"NR5G_VSWR_Pwr_Inc", &NR5G_VSWR_Pwr_Inc, "VSWR IncidentPwr", "dBm"},
        {"NR5G_VSWR_Pwr_Refl", &NR5G_VSWR_Pwr_Refl, "VSWR ReflectivePwr", "dBm"},
        {"VSWR_FWD_LSE_SelfTest", &VSWR_FWD_LSE_SelfTest, "VSWR FWD LSE", ""},
        {"NR5G_VSWR_Mag_2", &NR5G_VSWR_Mag_2, "VSWR_Magnitude", "dB"},
        {"NR5G_VSWR_Phase_2", &NR5G_VSWR_Phase_2, "VSWR_Phase", "deg"},
        {"NR5G_VSWR_Return_Loss_2", &NR5G_VSWR_Return_Loss_2, "VSWR_ReturnLoss", "dB"},
        {"NR5G_VSWR_Pwr_Inc_2", &NR5G_VSWR_Pwr_Inc_2, "VSWR_IncidentPwr", "dBm"},
        {"NR5G_VSWR_Pwr_Refl_2", &NR5G_VSWR_Pwr_Refl_2, "VSWR_ReflectivePwr", "dBm"},
        {"VSWR_FWD_LSE_SelfTest_2", &VSWR_FWD_LSE_SelfTest_2, "VSWR_FWD_LSE", ""},
        {"NR5G_OBW", &NR5G_OBW, "OBW", "MHz"},
        {"NR5G_OBW_SelfTest", &NR5G_OBW_SelfTest, "OBW_SelfTest", "MHz"},
        {"NR5G_OBW_SelfTest_2", &NR5G_OBW_SelfTest_2, "OBW SelfTest", "MHz"},
        {"NR5G_OBW_Delta", &NR5G_OBW_Delta, "OBW_Delta", "MHz"},
        {"NR5G_OBW_Delta_2", &NR5G_OBW_Delta_2, "OBW Delta", "MHz"},
        {"NR5G_SEM_Area", &NR5G_SEM_Area, "Mask Area", ""},
        {"NR5G_SEM_OOBStartFreq_Log", &NR5G_SEM_OOBStartFreq_Log, "OOB Start Frequency", "MHz"},
        {"NR5G_SEM_OOBStopFreq_Log", &NR5G_SEM_OOBStopFreq_Log, "OOB Stop Frequency", "MHz"},
        {"NR5G_SEM_MeasBW", &NR5G_SEM_MeasBW, "MeasBW", "MHz"},
        {"NR5G_SEM_Max", &NR5G_SEM_Max, "OOB Power", "dBm"},
        {"NR5G_SEM_Offset", &NR5G_SEM_Offset, "OOB Offset", "MHz"},
        {"NR5G_SEM_Max_SelfTest", &NR5G_SEM_Max_SelfTest, "OOB Power SelfTest", "dBm"},
        {"NR5G_SEM_Offset_SelfTest", &NR5G_SEM_Offset_SelfTest, "OOB Offset SelfTest", "MHz"},
        {"NR5G_SEM_Power_Delta", &NR5G_SEM_Power_Delta, "OOB Power Delta", "dB"},
        // Receiver table: integrity and equipment header
        {"NR5G_Meas_Integ", &NR5G_Meas_Integ, "Integrity", ""},
        {"NR5G_TxBurstMode", &NR5G_TxBurstMode, "NR5G Enable Tx Burst Mode", ""},
        {"NR5G_TxDutyCycle", &NR5G_TxDutyCycle, "NR5G Tx Duty Cycle", ""},
        {"NR5G_targetPowerClass", &NR5G_targetPowerClass, "NR5G_targetPowerClass", ""},
    };
    // Iterates by const reference, so the four pointers of a row are not copied on each pass.
    for (const ReadEntry& e : entries) {
        // Both checks below sit on the same source lines for all rows, so without this trace a
        // failure would not name the constant. The trace ends with the loop body and does not leak
        // into the next row.
        SCOPED_TRACE(e.constant);
        // Compares characters, not addresses, because the descriptor's member is a string object
        // and the literal is converted for the comparison. Case, spaces and underscores all count.
        // A mismatch is recorded and the loop goes on, so one run reports all differing rows.
        EXPECT_EQ(e.record->displayName, e.displayName);
        // Checked separately from the name, so a row with both texts wrong yields two failures.
        EXPECT_EQ(e.record->unit, e.unit);
    }
    // The four blocks hold 24, 34, 33 and 4 rows, which makes 95. Adding or removing a row means
    // changing this number too. It is a plain count: a row replaced by a duplicate of another
    // would still give 95.
    EXPECT_EQ(std::size(entries), 95u);
}

}  // namespace
