#pragma once
// Receiver, search and throughput descriptors and the test settings around
// them: sensitivity search, throughput, BLER and HARQ feedback per component
// carrier, readings per receive chain, interferer tests, transmit on/off power
// and transmit error, the handset's transmit self-test items and transmit
// intermodulation, the LTE anchor cell of non-standalone tests, and test and
// station settings.
//
// Arrays: per component carrier eight records (CC0 to CC7), per receive chain
// four (chains 0 to 3), per search item ten, of which elements 5 to 9 are
// empty default records. Records keyed by their name alone have level 1000,
// except NR5G_search_enable (20), RF_Out_Port and NR5G_targetPowerClass (0);
// the others 0. Flag 1 and radix 10 throughout.
//
// Read by the reports (display name only; they pass an empty unit and format
// the values themselves): NR5G_Meas_Integ ("Integrity") by Report_ULPower,
// Report_OBW, Report_ACLR, Report_TxMod and Report_SEM; NR5G_TxBurstMode,
// NR5G_TxDutyCycle and NR5G_targetPowerClass by Report_Header_Equipment.
//
// Names and lifetime: NR5G_IDs.h.

#include "IDRecords.h"

namespace AlgorithmIDs::NR5G {

// Receiver sensitivity search (16)
extern const ParameterIDRecord NR5G_search_step;
extern const ParameterIDRecord NR5G_search_tol;
extern const ParameterIDRecord NR5G_max_search_range;
extern const ParameterIDRecord NR5G_Sensitivity_Max;
extern const ParameterIDRecord NR5G_throughput_pct_min;
extern const ParameterIDRecord NR5G_search_enable;
extern const ParameterIDRecord NR5G_earlyExit_enable;
extern const ParameterIDRecord NR5G_rxSearchEnable;
extern const ParameterIDRecord NR5G_Rx_Test_Category_;
extern const ParameterIDRecord NR5G_search_step_2;
extern const ParameterIDRecord NR5G_search_tol_2;
extern const ParameterIDRecord NR5G_max_search_range_2;
extern const ParameterIDRecord NR5G_search_max_lim1[10];
extern const ParameterIDRecord NR5G_search_min_lim1[10];
extern const ParameterIDRecord NR5G_search_item[10];
extern const ParameterIDRecord NR5G_search_resID[10];

// Receiver results (16)
extern const ParameterIDRecord NR5G_CC0_throughput[8];
extern const ParameterIDRecord NR5G_CC0_throughput_pct[8];
extern const ParameterIDRecord NR5G_CC0_sensitivity[8];
extern const ParameterIDRecord NR5G_throughput;
extern const ParameterIDRecord NR5G_throughput_pct;
extern const ParameterIDRecord NR5G_bler;
extern const ParameterIDRecord NR5G_CC0_BLER[8];
extern const ParameterIDRecord NR5G_CC0_ACK_pct[8];
extern const ParameterIDRecord NR5G_CC0_NACK_pct[8];
extern const ParameterIDRecord NR5G_CC0_DTX_pct[8];
extern const ParameterIDRecord NR5G_Rx_AGC_0[4];
extern const ParameterIDRecord NR5G_Total_RSSI_0[4];
extern const ParameterIDRecord NR5G_LNA_State_0[4];
extern const ParameterIDRecord NR5G_FFTEE_0[4];
extern const ParameterIDRecord NR5G_WBEE_0[4];
extern const ParameterIDRecord NR5G_sensitivity;

// Interferer tests (18)
extern const ParameterIDRecord NR5G_TestRef;
extern const ParameterIDRecord NR5G_orgRef;
extern const ParameterIDRecord NR5G_measEnable;
extern const ParameterIDRecord NR5G_rxIntTestName;
extern const ParameterIDRecord NR5G_rxInt1FreqOffset;
extern const ParameterIDRecord NR5G_rxInt2FreqOffset;
extern const ParameterIDRecord NR5G_rxInt1FreqAbs;
extern const ParameterIDRecord NR5G_rxInt2FreqAbs;
extern const ParameterIDRecord NR5G_rxInt1Pwr;
extern const ParameterIDRecord NR5G_rxInt2Pwr;
extern const ParameterIDRecord NR5G_rxIntRefCarrier;
extern const ParameterIDRecord NR5G_rxInt1Mod;
extern const ParameterIDRecord NR5G_rxInt2Mod;
extern const ParameterIDRecord NR5G_rxIntAutoSweep;
extern const ParameterIDRecord NR5G_rxInt1PwrFound;
extern const ParameterIDRecord NR5G_rxInt2PwrFound;
extern const ParameterIDRecord NR5G_NR5G_rxIntMargin;
extern const ParameterIDRecord NR5G_NR5G_ACS;

// Transmit on/off power and transmit error (17)
extern const ParameterIDRecord NR5G_txOffBefore;
extern const ParameterIDRecord NR5G_txOffAfter;
extern const ParameterIDRecord NR5G_txOnPwr;
extern const ParameterIDRecord NR5G_txOffPwr;
extern const ParameterIDRecord NR5G_txOnPwr_2;
extern const ParameterIDRecord NR5G_txOffPwr_2;
extern const ParameterIDRecord NR5G_txOnToOffPeriod;
extern const ParameterIDRecord NR5G_txOfftoOnPeriod;
extern const ParameterIDRecord NR5G_TxError;
extern const ParameterIDRecord txErrorLimitMin;
extern const ParameterIDRecord txErrorLimitMax;
extern const ParameterIDRecord txOffPwrLimit;
extern const ParameterIDRecord txOnPwrLimit;
extern const ParameterIDRecord NR5G_txOnPwrS1;
extern const ParameterIDRecord NR5G_txOnPwrS2;
extern const ParameterIDRecord NR5G_txOnPwrS3;
extern const ParameterIDRecord NR5G_txOnPwrS4;

// Handset transmit self-test and transmit intermodulation (14)
extern const ParameterIDRecord NR5G_SelfTest_ACLR_Module;
extern const ParameterIDRecord NR5G_SelfTest_ACLR_Beam;
extern const ParameterIDRecord NR5G_SelfTest_ACLR_UTRA1_POS;
extern const ParameterIDRecord NR5G_SelfTest_ACLR_UTRA1_NEG;
extern const ParameterIDRecord NR5G_SelfTest_ACLR_UTRA2_POS;
extern const ParameterIDRecord NR5G_SelfTest_ACLR_UTRA2_NEG;
extern const ParameterIDRecord NR5G_SelfTest_ACLR_EUTRA1_POS;
extern const ParameterIDRecord NR5G_SelfTest_ACLR_EUTRA1_NEG;
extern const ParameterIDRecord NR5G_SelfTest_EVM_100;
extern const ParameterIDRecord NR5G_SelfTest_SEM_OFF;
extern const ParameterIDRecord NR5G_SelfTest_SEM_PASSFAIL;
extern const ParameterIDRecord NR5G_txIntPwr;
extern const ParameterIDRecord NR5G_intermodProduct;
extern const ParameterIDRecord NR5G_txIntFreqOffset;

// LTE anchor cell of non-standalone tests (18)
extern const ParameterIDRecord NR5G_pcc_InactiveIor;
extern const ParameterIDRecord NR5G_LTEBand;
extern const ParameterIDRecord NR5G_LTEDLChannel;
extern const ParameterIDRecord NR5G_LTEBW;
extern const ParameterIDRecord NR5G_LTEulNumRB;
extern const ParameterIDRecord NR5G_LTEulStartRB;
extern const ParameterIDRecord NR5G_LTEulMod;
extern const ParameterIDRecord NR5G_LTEdlNumRB;
extern const ParameterIDRecord NR5G_LTEIor;
extern const ParameterIDRecord NR5G_LTETargetTxPwer;
extern const ParameterIDRecord NR5G_LTEdlStartRB;
extern const ParameterIDRecord NR5G_LTEdlMod;
extern const ParameterIDRecord NR5G_LTEnumRxChain;
extern const ParameterIDRecord NR5G_LTEpathIndex;
extern const ParameterIDRecord NR5G_LTEAuthKey;
extern const ParameterIDRecord NR5G_LTEAuthAlg;
extern const ParameterIDRecord NR5G_LTEAuthKeyOPc;
extern const ParameterIDRecord NR5G_LTEAuthIntegrityProtection;

// Test and station settings (16)
extern const ParameterIDRecord NR5G_MeasureAll_EnableTxPower;
extern const ParameterIDRecord NR5G_MeasureAll_EnableTxMod;
extern const ParameterIDRecord NR5G_MeasureAll_EnableTxACLR;
extern const ParameterIDRecord NR5G_Meas_Integ;
extern const ParameterIDRecord NR5G_BeamLockType;
extern const ParameterIDRecord NR5G_UniversalBeamLockType;
extern const ParameterIDRecord RF_Out_Port;
extern const ParameterIDRecord NR5G_MCC;
extern const ParameterIDRecord NR5G_MN;
extern const ParameterIDRecord NR5G_MNCLength;
extern const ParameterIDRecord NR5G_MPESensor;
extern const ParameterIDRecord NR5G_MMWFactoryTest;
extern const ParameterIDRecord NR5G_TxBurstMode;
extern const ParameterIDRecord NR5G_TxDutyCycle;
extern const ParameterIDRecord Override_Power_Class;
extern const ParameterIDRecord NR5G_targetPowerClass;

}  // namespace AlgorithmIDs::NR5G
