#pragma once
// Spectrum and power descriptors: ACLR (NR and UTRA), the error bitmask and error
// code of the handset's self-test measurement, VSWR, occupied bandwidth,
// absolute and aggregate power, the relative-power test, the old cell of a
// handover, the spectrum emission mask, a few enables and limits, and BLER.
//
// Records keyed by their name alone have level 1000, except
// Error_Bitmask_SelfTest (0); the others 0. Flag 1 and radix 10 throughout.
// Five handover records name a formatter: the band, the subcarrier spacing, the
// input and output ports and the uplink waveform of the old cell.
//
// Read by the reports: Report_ACLR, Report_ULPower, Report_TxMod,
// Report_TxMod_SpecFlatness, Report_OBW, Report_VSWR and Report_SEM, 33 records
// in all ("Tx ACLR", never "Tx_ACLR"; the VSWR, OBW and SEM rows and their
// "-" rows; the error bitmask and error code). The other 105 are read by
// nothing.
//
// Names and lifetime: NR5G_IDs.h.

#include "IDRecords.h"

namespace AlgorithmIDs::NR5G {

// ACLR (11)
extern const ParameterIDRecord NR5G_TxACLR;             // "Tx ACLR"
extern const ParameterIDRecord NR5G_TxACLR_Ant0;        // "Tx ACLR Ant0"
extern const ParameterIDRecord NR5G_TxACLR_Ant1;        // "Tx ACLR Ant1"
extern const ParameterIDRecord NR5G_UTRA_TxACLR;        // "UTRA Tx ACLR"
extern const ParameterIDRecord NR5G_UTRA_TxACLR_Ant0;   // "UTRA Tx ACLR Ant0"
extern const ParameterIDRecord NR5G_UTRA_TxACLR_Ant1;   // "UTRA Tx ACLR Ant1"
extern const ParameterIDRecord NR5G_TxACLR_2;           // "Tx_ACLR"
extern const ParameterIDRecord NR5G_TxACLR_SelfTest;    // "Tx ACLR SelfTest"
extern const ParameterIDRecord NR5G_TxACLR_SelfTest_2;  // "_Tx_ACLR_SelfTest_"
extern const ParameterIDRecord TxACLR_Delta;            // "Tx ACLR Delta"
extern const ParameterIDRecord TxACLR_Delta_2;          // "_Tx_ACLR_Delta_"

// Error bitmask and error code of the self-test measurement (4)
extern const ParameterIDRecord Error_Bitmask_SelfTest;       // "Error Bitmask SelfTest"
extern const ParameterIDRecord TxMeasure_Error_Code;         // "Tx Measure Error Code"
extern const ParameterIDRecord NR5G_Error_Bitmask_SelfTest;  // "_Error Bitmask SelfTest_"
extern const ParameterIDRecord NR5G_txMeasure_Error_Code;    // "_Tx Measure Error Code_"

// VSWR, then the records of its placeholder rows (12)
extern const ParameterIDRecord NR5G_VSWR_Mag;            // "VSWR Magnitude"
extern const ParameterIDRecord NR5G_VSWR_Phase;          // "VSWR Phase"
extern const ParameterIDRecord NR5G_VSWR_Return_Loss;    // "VSWR ReturnLoss"
extern const ParameterIDRecord NR5G_VSWR_Pwr_Inc;        // "VSWR IncidentPwr"
extern const ParameterIDRecord NR5G_VSWR_Pwr_Refl;       // "VSWR ReflectivePwr"
extern const ParameterIDRecord VSWR_FWD_LSE_SelfTest;    // "VSWR FWD LSE"
extern const ParameterIDRecord NR5G_VSWR_Mag_2;          // "VSWR_Magnitude"
extern const ParameterIDRecord NR5G_VSWR_Phase_2;        // "VSWR_Phase"
extern const ParameterIDRecord NR5G_VSWR_Return_Loss_2;  // "VSWR_ReturnLoss"
extern const ParameterIDRecord NR5G_VSWR_Pwr_Inc_2;      // "VSWR_IncidentPwr"
extern const ParameterIDRecord NR5G_VSWR_Pwr_Refl_2;     // "VSWR_ReflectivePwr"
extern const ParameterIDRecord VSWR_FWD_LSE_SelfTest_2;  // "VSWR_FWD_LSE"

// Occupied bandwidth (8)
extern const ParameterIDRecord NR5G_OBW_Max;         // "NR5G_OBW_Max"
extern const ParameterIDRecord NR5G_OBW;             // "OBW"
extern const ParameterIDRecord NR5G_OBW_Ant0;        // "OBW Ant 0"
extern const ParameterIDRecord NR5G_OBW_Ant1;        // "OBW Ant 1"
extern const ParameterIDRecord NR5G_OBW_SelfTest;    // "OBW_SelfTest"
extern const ParameterIDRecord NR5G_OBW_SelfTest_2;  // "OBW SelfTest"
extern const ParameterIDRecord NR5G_OBW_Delta;       // "OBW_Delta"
extern const ParameterIDRecord NR5G_OBW_Delta_2;     // "OBW Delta"

// Absolute power (2)
extern const ParameterIDRecord NR5G_AbsPower_Max;  // "NR5G_AbsPower_Max"
extern const ParameterIDRecord NR5G_AbsPower;      // "Absolute Power"

// Relative-power settings and limits (28)
extern const ParameterIDRecord NR5G_relPwr_up_exp;                    // "NR5G_relPwr_up_exp"
extern const ParameterIDRecord NR5G_relPwr_up_errLim;                 // "NR5G_relPwr_up_errLim"
extern const ParameterIDRecord NR5G_relPwr_up_errExcLim;              // "NR5G_relPwr_up_errExcLim"
extern const ParameterIDRecord NR5G_relPwr_up_rb_ch_exp;              // "NR5G_relPwr_up_rb_ch_exp"
extern const ParameterIDRecord NR5G_relPwr_up_RB1;                    // "NR5G_relPwr_up_RB1"
extern const ParameterIDRecord NR5G_relPwr_up_RB2;                    // "NR5G_relPwr_up_RB2"
extern const ParameterIDRecord NR5G_relPwr_alternating_RB1;           // "NR5G_relPwr_alternating_RB1"
extern const ParameterIDRecord NR5G_relPwr_alternating_RB2;           // "NR5G_relPwr_alternating_RB2"
extern const ParameterIDRecord NR5G_relPwr_up_rb_ch_errLim;           // "NR5G_relPwr_up_rb_ch_errLim"
extern const ParameterIDRecord NR5G_relPwr_dn_exp;                    // "NR5G_relPwr_dn_exp"
extern const ParameterIDRecord NR5G_relPwr_dn_errLim;                 // "NR5G_relPwr_dn_errLim"
extern const ParameterIDRecord NR5G_relPwr_dn_errExcLim;              // "NR5G_relPwr_dn_errExcLim"
extern const ParameterIDRecord NR5G_relPwr_dn_rb_ch_exp;              // "NR5G_relPwr_dn_rb_ch_exp"
extern const ParameterIDRecord NR5G_relPwr_dn_rb_ch_errLim;           // "NR5G_relPwr_dn_rb_ch_errLim"
extern const ParameterIDRecord NR5G_relPwr_alt_exp;                   // "NR5G_relPwr_alt_exp"
extern const ParameterIDRecord NR5G_relPwr_alt_errLim;                // "NR5G_relPwr_alt_errLim"
extern const ParameterIDRecord NR5G_relPwr_exc_range1_begin;          // "Exc1_Range_Start"
extern const ParameterIDRecord NR5G_relPwr_exc_range1_end;            // "Exc1_Range_End"
extern const ParameterIDRecord NR5G_relPwr_exc_range2_begin;          // "Exc2_Range_Start"
extern const ParameterIDRecord NR5G_relPwr_exc_range2_end;            // "Exc2_Range_End"
extern const ParameterIDRecord NR5G_relPwr_exc_range1_up;             // "NR5G_relPwr_exc_range1_up"
extern const ParameterIDRecord NR5G_relPwr_exc_range1_dn;             // "NR5G_relPwr_exc_range1_dn"
extern const ParameterIDRecord NR5G_relPwr_exc_range2_up;             // "NR5G_relPwr_exc_range2_up"
extern const ParameterIDRecord NR5G_relPwr_exc_range2_dn;             // "NR5G_relPwr_exc_range2_dn"
extern const ParameterIDRecord NR5G_relPwr_en_mask;                   // "NR5G_relPwr_en_mask"
extern const ParameterIDRecord NR5G_relPwr_advanced_settings;         // "NR5G_relPwr_advanced_settings"
extern const ParameterIDRecord NR5G_relPwr_RampUpRampDown_SubtestID;  // "RampUpRampDown_SubtestID"
extern const ParameterIDRecord NR5G_relPwr_Alternating_SubtestID;     // "Alternating_SubtestID"

// Old cell of a handover (14)
extern const ParameterIDRecord NR5G_Handover_Old_Center_Channel_ARFCN;  // "Old UL Center Channel ARFCN"
extern const ParameterIDRecord NR5G_PtA_ARFCN;                          // "Old Point A ARFCN"
extern const ParameterIDRecord NR5G_Handover_Old_Band;                  // "Old NR Band"
extern const ParameterIDRecord NR5G_Handover_Old_SCS_;                  // "Old SCS"
extern const ParameterIDRecord NR5G_Handover_Old_UL_BWList;             // "Old Uplink Bandwidth List"
extern const ParameterIDRecord NR5G_Handover_Old_SSB_ARFCN;             // "Old SSB ARFCN"
extern const ParameterIDRecord NR5G_Handover_Old_KSSB;                  // "Old KSSB"
extern const ParameterIDRecord NR5G_Handover_Old_NS_Value;              // "Old NS Value"
extern const ParameterIDRecord NR5G_Handover_Old_RF_OutputPort;         // "Old Output Port"
extern const ParameterIDRecord NR5G_Handover_Old_RF_InputPort_;         // "Old Input Port"
extern const ParameterIDRecord NR5G_Handover_Old_BEAM_POLARIZATION;     // "Old Beam Polarization"
extern const ParameterIDRecord NR5G_Handover_Old_BWP_Start_PRB_Offset;  // "Old BWP Start PRB Offset"
extern const ParameterIDRecord NR5G_Handover_Old_UL_Waveform;           // "Old UL Waveform"
extern const ParameterIDRecord
    NR5G_Handover_Old_SubFrameSymbolConfig;  // "NR5G_Handover_Old_SubFrameSymbolConfig"

// Relative-power results (27)
extern const ParameterIDRecord NR5G_relPwr_A;            // "RelPwrA"
extern const ParameterIDRecord NR5G__relPwr_AErr;        // "RelPwrErrA"
extern const ParameterIDRecord NR5G_relPwr_B;            // "RelPwrB"
extern const ParameterIDRecord NR5G__relPwr_BErr;        // "RelPwrErrB"
extern const ParameterIDRecord NR5G_relPwr_C;            // "RelPwrC"
extern const ParameterIDRecord NR5G__relPwr_CErr;        // "RelPwrErrC"
extern const ParameterIDRecord NR5G_relPwr_D;            // "RelPwrD"
extern const ParameterIDRecord NR5G__relPwr_DErr;        // "RelPwrErrD"
extern const ParameterIDRecord NR5G_relPwr_E;            // "RelPwrE"
extern const ParameterIDRecord NR5G__relPwr_EErr;        // "RelPwrErrE"
extern const ParameterIDRecord NR5G_relPwr_F;            // "RelPwrF"
extern const ParameterIDRecord NR5G__relPwr_FErr;        // "RelPwrErrF"
extern const ParameterIDRecord NR5G_RelPwrExc1;          // "RelPwrExc1"
extern const ParameterIDRecord NR5G_RelPwrExc2;          // "RelPwrExc2"
extern const ParameterIDRecord NR5G_RelPwr;              // "RelPwr"
extern const ParameterIDRecord NR5G_relPwr2_RBCh;        // "RelPwr_RB_Ch"
extern const ParameterIDRecord NR5G_RelPwrExc1_Slot;     // "RelPwrExc1_Slot"
extern const ParameterIDRecord NR5G_RelPwrExc2_Slot;     // "RelPwrExc2_Slot"
extern const ParameterIDRecord NR5G_RelPwr_Slot;         // "RelPwr_Slot"
extern const ParameterIDRecord NR5G_RelPwrExc1_PH;       // "_RelPwrExc1_"
extern const ParameterIDRecord NR5G_RelPwrExc2_PH;       // "_RelPwrExc2_"
extern const ParameterIDRecord NR5G_RelPwrExc1_Slot_PH;  // "_RelPwrExc1_Slot_"
extern const ParameterIDRecord NR5G_RelPwrExc2_Slot_PH;  // "_RelPwrExc2_Slot_"
extern const ParameterIDRecord NR5G_relPwr2_RBCh_PH;     // "_RelPwr_RB_Ch_"
extern const ParameterIDRecord NR5G_RelPwr_Slot_PH;      // "_RelPwr_Slot_"
extern const ParameterIDRecord NR5G_relPwr2_Alt;         // "RelPwr_Alt"
extern const ParameterIDRecord NR5G_AltRelPower;         // "Alt Relative Power"

// Aggregate power (2)
extern const ParameterIDRecord NR5G_AggPower_Max;  // "NR5G_AggPower_Max"
extern const ParameterIDRecord NR5G_AggPower;      // "Aggregate Power"

// Spectrum emission mask, with two measurement enables (22)
extern const ParameterIDRecord NR5G_SEM_Area;                   // "Mask Area"
extern const ParameterIDRecord NR5G_SEM_OOBStartFreq_Log;       // "OOB Start Frequency"
extern const ParameterIDRecord NR5G_SEM_OOBStopFreq_Log;        // "OOB Stop Frequency"
extern const ParameterIDRecord NR5G_SEM_MeasBW;                 // "MeasBW"
extern const ParameterIDRecord NR5G_SEM_Max;                    // "OOB Power"
extern const ParameterIDRecord NR5G_SEM_Avg;                    // "OOB Power Average"
extern const ParameterIDRecord NR5G_SEM_Ant0_Max;               // "OOB Power Ant0"
extern const ParameterIDRecord NR5G_SEM_Ant0_Avg;               // "OOB Power Average Ant0"
extern const ParameterIDRecord NR5G_SEM_Ant1_Max;               // "OOB Power Ant1"
extern const ParameterIDRecord NR5G_SEM_Ant1_Avg;               // "OOB Power Average Ant1"
extern const ParameterIDRecord NR5G_SEM_Offset;                 // "OOB Offset"
extern const ParameterIDRecord NR5G_SEM_Offset_Ant0;            // "OOB Offset Ant0"
extern const ParameterIDRecord NR5G_SEM_Offset_Ant1;            // "OOB Offset Ant1"
extern const ParameterIDRecord NR5G_SEM_Max_SelfTest;           // "OOB Power SelfTest"
extern const ParameterIDRecord NR5G_SEM_Avg_SelfTest;           // "OOB Power Average SelfTest"
extern const ParameterIDRecord NR5G_SEM_Offset_SelfTest;        // "OOB Offset SelfTest"
extern const ParameterIDRecord NR5G_EnableSEM;                  // "NR5G_EnableSEM"
extern const ParameterIDRecord NR5G_SEM_Power_Delta;            // "OOB Power Delta"
extern const ParameterIDRecord NR5G_EnableLOFT;                 // "NR5G_EnableLOFT"
extern const ParameterIDRecord _NR5G_SEM_Max_Selftest;          // "_OOB Power SelfTest_"
extern const ParameterIDRecord _NR5G_FBRx_SEM_Offset_Selftest;  // "_OOB Offset SelfTest_"
extern const ParameterIDRecord _NR5G_SEM_Power_Delta_Selftest;  // "_OOB Power Delta_"

// Debug and EVM enables, EVM limit, throughput samples and BLER (8)
extern const ParameterIDRecord NR5G_EnableDebug;        // "NR5G_EnableDebug"
extern const ParameterIDRecord NR5G_EVMMaxLim;          // "NR5G_EVMMaxLim"
extern const ParameterIDRecord NR5G_EnableEVM;          // "NR5G_EnableEVM"
extern const ParameterIDRecord NR5G_Tput_Meas_Samples;  // "Tput_Meas_Samples"
extern const ParameterIDRecord NR5G_UL_BLER;            // "UL BLER"
extern const ParameterIDRecord NR5G_DL_BLER;            // "DL BLER"
extern const ParameterIDRecord NR5G_BLER_Use_UE_Logs;   // "BLER Use UE logs"
extern const ParameterIDRecord NR5G_BLER_MeasDlOnly;    // "NR5G_BLER_MeasDlOnly"

}  // namespace AlgorithmIDs::NR5G
