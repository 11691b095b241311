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
extern const ParameterIDRecord NR5G_TxACLR;
extern const ParameterIDRecord NR5G_TxACLR_Ant0;
extern const ParameterIDRecord NR5G_TxACLR_Ant1;
extern const ParameterIDRecord NR5G_UTRA_TxACLR;
extern const ParameterIDRecord NR5G_UTRA_TxACLR_Ant0;
extern const ParameterIDRecord NR5G_UTRA_TxACLR_Ant1;
extern const ParameterIDRecord NR5G_TxACLR_2;
extern const ParameterIDRecord NR5G_TxACLR_SelfTest;
extern const ParameterIDRecord NR5G_TxACLR_SelfTest_2;
extern const ParameterIDRecord TxACLR_Delta;
extern const ParameterIDRecord TxACLR_Delta_2;

// Error bitmask and error code of the self-test measurement (4)
extern const ParameterIDRecord Error_Bitmask_SelfTest;
extern const ParameterIDRecord TxMeasure_Error_Code;
extern const ParameterIDRecord NR5G_Error_Bitmask_SelfTest;
extern const ParameterIDRecord NR5G_txMeasure_Error_Code;

// VSWR, then the records of its placeholder rows (12)
extern const ParameterIDRecord NR5G_VSWR_Mag;
extern const ParameterIDRecord NR5G_VSWR_Phase;
extern const ParameterIDRecord NR5G_VSWR_Return_Loss;
extern const ParameterIDRecord NR5G_VSWR_Pwr_Inc;
extern const ParameterIDRecord NR5G_VSWR_Pwr_Refl;
extern const ParameterIDRecord VSWR_FWD_LSE_SelfTest;
extern const ParameterIDRecord NR5G_VSWR_Mag_2;
extern const ParameterIDRecord NR5G_VSWR_Phase_2;
extern const ParameterIDRecord NR5G_VSWR_Return_Loss_2;
extern const ParameterIDRecord NR5G_VSWR_Pwr_Inc_2;
extern const ParameterIDRecord NR5G_VSWR_Pwr_Refl_2;
extern const ParameterIDRecord VSWR_FWD_LSE_SelfTest_2;

// Occupied bandwidth (8)
extern const ParameterIDRecord NR5G_OBW_Max;
extern const ParameterIDRecord NR5G_OBW;
extern const ParameterIDRecord NR5G_OBW_Ant0;
extern const ParameterIDRecord NR5G_OBW_Ant1;
extern const ParameterIDRecord NR5G_OBW_SelfTest;
extern const ParameterIDRecord NR5G_OBW_SelfTest_2;
extern const ParameterIDRecord NR5G_OBW_Delta;
extern const ParameterIDRecord NR5G_OBW_Delta_2;

// Absolute power (2)
extern const ParameterIDRecord NR5G_AbsPower_Max;
extern const ParameterIDRecord NR5G_AbsPower;

// Relative-power settings and limits (28)
extern const ParameterIDRecord NR5G_relPwr_up_exp;
extern const ParameterIDRecord NR5G_relPwr_up_errLim;
extern const ParameterIDRecord NR5G_relPwr_up_errExcLim;
extern const ParameterIDRecord NR5G_relPwr_up_rb_ch_exp;
extern const ParameterIDRecord NR5G_relPwr_up_RB1;
extern const ParameterIDRecord NR5G_relPwr_up_RB2;
extern const ParameterIDRecord NR5G_relPwr_alternating_RB1;
extern const ParameterIDRecord NR5G_relPwr_alternating_RB2;
extern const ParameterIDRecord NR5G_relPwr_up_rb_ch_errLim;
extern const ParameterIDRecord NR5G_relPwr_dn_exp;
extern const ParameterIDRecord NR5G_relPwr_dn_errLim;
extern const ParameterIDRecord NR5G_relPwr_dn_errExcLim;
extern const ParameterIDRecord NR5G_relPwr_dn_rb_ch_exp;
extern const ParameterIDRecord NR5G_relPwr_dn_rb_ch_errLim;
extern const ParameterIDRecord NR5G_relPwr_alt_exp;
extern const ParameterIDRecord NR5G_relPwr_alt_errLim;
extern const ParameterIDRecord NR5G_relPwr_exc_range1_begin;
extern const ParameterIDRecord NR5G_relPwr_exc_range1_end;
extern const ParameterIDRecord NR5G_relPwr_exc_range2_begin;
extern const ParameterIDRecord NR5G_relPwr_exc_range2_end;
extern const ParameterIDRecord NR5G_relPwr_exc_range1_up;
extern const ParameterIDRecord NR5G_relPwr_exc_range1_dn;
extern const ParameterIDRecord NR5G_relPwr_exc_range2_up;
extern const ParameterIDRecord NR5G_relPwr_exc_range2_dn;
extern const ParameterIDRecord NR5G_relPwr_en_mask;
extern const ParameterIDRecord NR5G_relPwr_advanced_settings;
extern const ParameterIDRecord NR5G_relPwr_RampUpRampDown_SubtestID;
extern const ParameterIDRecord NR5G_relPwr_Alternating_SubtestID;

// Old cell of a handover (14)
extern const ParameterIDRecord NR5G_Handover_Old_Center_Channel_ARFCN;
extern const ParameterIDRecord NR5G_PtA_ARFCN;
extern const ParameterIDRecord NR5G_Handover_Old_Band;
extern const ParameterIDRecord NR5G_Handover_Old_SCS_;
extern const ParameterIDRecord NR5G_Handover_Old_UL_BWList;
extern const ParameterIDRecord NR5G_Handover_Old_SSB_ARFCN;
extern const ParameterIDRecord NR5G_Handover_Old_KSSB;
extern const ParameterIDRecord NR5G_Handover_Old_NS_Value;
extern const ParameterIDRecord NR5G_Handover_Old_RF_OutputPort;
extern const ParameterIDRecord NR5G_Handover_Old_RF_InputPort_;
extern const ParameterIDRecord NR5G_Handover_Old_BEAM_POLARIZATION;
extern const ParameterIDRecord NR5G_Handover_Old_BWP_Start_PRB_Offset;
extern const ParameterIDRecord NR5G_Handover_Old_UL_Waveform;
extern const ParameterIDRecord NR5G_Handover_Old_SubFrameSymbolConfig;

// Relative-power results (27)
extern const ParameterIDRecord NR5G_relPwr_A;
extern const ParameterIDRecord NR5G__relPwr_AErr;
extern const ParameterIDRecord NR5G_relPwr_B;
extern const ParameterIDRecord NR5G__relPwr_BErr;
extern const ParameterIDRecord NR5G_relPwr_C;
extern const ParameterIDRecord NR5G__relPwr_CErr;
extern const ParameterIDRecord NR5G_relPwr_D;
extern const ParameterIDRecord NR5G__relPwr_DErr;
extern const ParameterIDRecord NR5G_relPwr_E;
extern const ParameterIDRecord NR5G__relPwr_EErr;
extern const ParameterIDRecord NR5G_relPwr_F;
extern const ParameterIDRecord NR5G__relPwr_FErr;
extern const ParameterIDRecord NR5G_RelPwrExc1;
extern const ParameterIDRecord NR5G_RelPwrExc2;
extern const ParameterIDRecord NR5G_RelPwr;
extern const ParameterIDRecord NR5G_relPwr2_RBCh;
extern const ParameterIDRecord NR5G_RelPwrExc1_Slot;
extern const ParameterIDRecord NR5G_RelPwrExc2_Slot;
extern const ParameterIDRecord NR5G_RelPwr_Slot;
extern const ParameterIDRecord NR5G_RelPwrExc1_PH;
extern const ParameterIDRecord NR5G_RelPwrExc2_PH;
extern const ParameterIDRecord NR5G_RelPwrExc1_Slot_PH;
extern const ParameterIDRecord NR5G_RelPwrExc2_Slot_PH;
extern const ParameterIDRecord NR5G_relPwr2_RBCh_PH;
extern const ParameterIDRecord NR5G_RelPwr_Slot_PH;
extern const ParameterIDRecord NR5G_relPwr2_Alt;
extern const ParameterIDRecord NR5G_AltRelPower;

// Aggregate power (2)
extern const ParameterIDRecord NR5G_AggPower_Max;
extern const ParameterIDRecord NR5G_AggPower;

// Spectrum emission mask, with two measurement enables (22)
extern const ParameterIDRecord NR5G_SEM_Area;
extern const ParameterIDRecord NR5G_SEM_OOBStartFreq_Log;
extern const ParameterIDRecord NR5G_SEM_OOBStopFreq_Log;
extern const ParameterIDRecord NR5G_SEM_MeasBW;
extern const ParameterIDRecord NR5G_SEM_Max;
extern const ParameterIDRecord NR5G_SEM_Avg;
extern const ParameterIDRecord NR5G_SEM_Ant0_Max;
extern const ParameterIDRecord NR5G_SEM_Ant0_Avg;
extern const ParameterIDRecord NR5G_SEM_Ant1_Max;
extern const ParameterIDRecord NR5G_SEM_Ant1_Avg;
extern const ParameterIDRecord NR5G_SEM_Offset;
extern const ParameterIDRecord NR5G_SEM_Offset_Ant0;
extern const ParameterIDRecord NR5G_SEM_Offset_Ant1;
extern const ParameterIDRecord NR5G_SEM_Max_SelfTest;
extern const ParameterIDRecord NR5G_SEM_Avg_SelfTest;
extern const ParameterIDRecord NR5G_SEM_Offset_SelfTest;
extern const ParameterIDRecord NR5G_EnableSEM;
extern const ParameterIDRecord NR5G_SEM_Power_Delta;
extern const ParameterIDRecord NR5G_EnableLOFT;
extern const ParameterIDRecord _NR5G_SEM_Max_Selftest;
extern const ParameterIDRecord _NR5G_FBRx_SEM_Offset_Selftest;
extern const ParameterIDRecord _NR5G_SEM_Power_Delta_Selftest;

// Debug and EVM enables, EVM limit, throughput samples and BLER (8)
extern const ParameterIDRecord NR5G_EnableDebug;
extern const ParameterIDRecord NR5G_EVMMaxLim;
extern const ParameterIDRecord NR5G_EnableEVM;
extern const ParameterIDRecord NR5G_Tput_Meas_Samples;
extern const ParameterIDRecord NR5G_UL_BLER;
extern const ParameterIDRecord NR5G_DL_BLER;
extern const ParameterIDRecord NR5G_BLER_Use_UE_Logs;
extern const ParameterIDRecord NR5G_BLER_MeasDlOnly;

}  // namespace AlgorithmIDs::NR5G
