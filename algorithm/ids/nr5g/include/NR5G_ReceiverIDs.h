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
extern const ParameterIDRecord NR5G_search_step;          // "NR5G_search_step"
extern const ParameterIDRecord NR5G_search_tol;           // "NR5G_search_tol"
extern const ParameterIDRecord NR5G_max_search_range;     // "NR5G_max_search_range"
extern const ParameterIDRecord NR5G_Sensitivity_Max;      // "NR5G_Sensitivity_Max"
extern const ParameterIDRecord NR5G_throughput_pct_min;   // "NR5G_throughput_pct_min"
extern const ParameterIDRecord NR5G_search_enable;        // "NR5G_search_enable"
extern const ParameterIDRecord NR5G_earlyExit_enable;     // "Early Exit"
extern const ParameterIDRecord NR5G_rxSearchEnable;       // "NR5G_rxSearchEnable"
extern const ParameterIDRecord NR5G_Rx_Test_Category_;    // "NR5G_Rx_Test_Category "
extern const ParameterIDRecord NR5G_search_step_2;        // "NR5G_search_step"
extern const ParameterIDRecord NR5G_search_tol_2;         // "NR5G_search_tol"
extern const ParameterIDRecord NR5G_max_search_range_2;   // "NR5G_max_search_range"
extern const ParameterIDRecord NR5G_search_max_lim1[10];  // "NR5G_search_max_lim1", ...
extern const ParameterIDRecord NR5G_search_min_lim1[10];  // "NR5G_search_min_lim1", ...
extern const ParameterIDRecord NR5G_search_item[10];      // "NR5G_search_item", ...
extern const ParameterIDRecord NR5G_search_resID[10];     // "NR5G_search_resID", ...

// Receiver results (16)
extern const ParameterIDRecord NR5G_CC0_throughput[8];      // "CC0_TPUT", ...
extern const ParameterIDRecord NR5G_CC0_throughput_pct[8];  // "CC0_Throughput_Pct", ...
extern const ParameterIDRecord NR5G_CC0_sensitivity[8];     // "CC0_Sensitivity_dBm", ...
extern const ParameterIDRecord NR5G_throughput;             // "Throughput"
extern const ParameterIDRecord NR5G_throughput_pct;         // "Throughput_Pct"
extern const ParameterIDRecord NR5G_bler;                   // "BLER"
extern const ParameterIDRecord NR5G_CC0_BLER[8];            // "CC0_BLER", ...
extern const ParameterIDRecord NR5G_CC0_ACK_pct[8];         // "CC0_ACK_Pct", ...
extern const ParameterIDRecord NR5G_CC0_NACK_pct[8];        // "CC0_NACK_Pct", ...
extern const ParameterIDRecord NR5G_CC0_DTX_pct[8];         // "CC0_DTX_Pct", ...
extern const ParameterIDRecord NR5G_Rx_AGC_0[4];            // "RxAGC0", ...
extern const ParameterIDRecord NR5G_Total_RSSI_0[4];        // "TotalRSSI0", ...
extern const ParameterIDRecord NR5G_LNA_State_0[4];         // "GainState0", ...
extern const ParameterIDRecord NR5G_FFTEE_0[4];             // "FFTEE0", ...
extern const ParameterIDRecord NR5G_WBEE_0[4];              // "WBEE0", ...
extern const ParameterIDRecord NR5G_sensitivity;            // "Sensitivity"

// Interferer tests (18)
extern const ParameterIDRecord NR5G_TestRef;           // "TestRef"
extern const ParameterIDRecord NR5G_orgRef;            // "OrgRef"
extern const ParameterIDRecord NR5G_measEnable;        // "NR5G_measEnable"
extern const ParameterIDRecord NR5G_rxIntTestName;     // "NR5G_rxIntTestName"
extern const ParameterIDRecord NR5G_rxInt1FreqOffset;  // "Int1_F_Off"
extern const ParameterIDRecord NR5G_rxInt2FreqOffset;  // "Int2_F_Off"
extern const ParameterIDRecord NR5G_rxInt1FreqAbs;     // "Int1_F_Abs"
extern const ParameterIDRecord NR5G_rxInt2FreqAbs;     // "Int2_F_Abs"
extern const ParameterIDRecord NR5G_rxInt1Pwr;         // "Int1_Pwr"
extern const ParameterIDRecord NR5G_rxInt2Pwr;         // "Int2_Pwr"
extern const ParameterIDRecord NR5G_rxIntRefCarrier;   // "PCC"
extern const ParameterIDRecord NR5G_rxInt1Mod;         // "Int1_Mod"
extern const ParameterIDRecord NR5G_rxInt2Mod;         // "Int2_Mod"
extern const ParameterIDRecord NR5G_rxIntAutoSweep;    // "NR5G_rxIntAutoSweep"
extern const ParameterIDRecord NR5G_rxInt1PwrFound;    // "Max Jammer Level Found"
extern const ParameterIDRecord NR5G_rxInt2PwrFound;    // "Max Jammer2 Level Found"
extern const ParameterIDRecord NR5G_NR5G_rxIntMargin;  // "Jammer Margin"
extern const ParameterIDRecord NR5G_NR5G_ACS;          // "ACS"

// Transmit on/off power and transmit error (17)
extern const ParameterIDRecord NR5G_txOffBefore;      // "Off Power Before"
extern const ParameterIDRecord NR5G_txOffAfter;       // "Off Power After"
extern const ParameterIDRecord NR5G_txOnPwr;          // "Tx On Power"
extern const ParameterIDRecord NR5G_txOffPwr;         // "Tx Off Power"
extern const ParameterIDRecord NR5G_txOnPwr_2;        // "Tx On Power"
extern const ParameterIDRecord NR5G_txOffPwr_2;       // "Tx Off Power"
extern const ParameterIDRecord NR5G_txOnToOffPeriod;  // "Tx On to Off Period"
extern const ParameterIDRecord NR5G_txOfftoOnPeriod;  // "Tx Off to On Period"
extern const ParameterIDRecord NR5G_TxError;          // "TxError"
extern const ParameterIDRecord txErrorLimitMin;       // "txErrorLimitMin"
extern const ParameterIDRecord txErrorLimitMax;       // "txErrorLimitMax"
extern const ParameterIDRecord txOffPwrLimit;         // "txOffPwrLimit"
extern const ParameterIDRecord txOnPwrLimit;          // "txOnPwrLimit"
extern const ParameterIDRecord NR5G_txOnPwrS1;        // "Tx On Power Symbol 1"
extern const ParameterIDRecord NR5G_txOnPwrS2;        // "Tx On Power Symbol 2"
extern const ParameterIDRecord NR5G_txOnPwrS3;        // "Tx On Power Symbol 3"
extern const ParameterIDRecord NR5G_txOnPwrS4;        // "Tx On Power Symbol 4"

// Handset transmit self-test and transmit intermodulation (14)
extern const ParameterIDRecord NR5G_SelfTest_ACLR_Module;      // "Module ID"
extern const ParameterIDRecord NR5G_SelfTest_ACLR_Beam;        // "Beam ID"
extern const ParameterIDRecord NR5G_SelfTest_ACLR_UTRA1_POS;   // "UTRA 1+"
extern const ParameterIDRecord NR5G_SelfTest_ACLR_UTRA1_NEG;   // "UTRA 1-"
extern const ParameterIDRecord NR5G_SelfTest_ACLR_UTRA2_POS;   // "UTRA 2+"
extern const ParameterIDRecord NR5G_SelfTest_ACLR_UTRA2_NEG;   // "UTRA 2-"
extern const ParameterIDRecord NR5G_SelfTest_ACLR_EUTRA1_POS;  // "EUTRA 1+"
extern const ParameterIDRecord NR5G_SelfTest_ACLR_EUTRA1_NEG;  // "EUTRA 1-"
extern const ParameterIDRecord NR5G_SelfTest_EVM_100;          // "EVM "
extern const ParameterIDRecord NR5G_SelfTest_SEM_OFF;          // "Offset"
extern const ParameterIDRecord NR5G_SelfTest_SEM_PASSFAIL;     // "Pass/Fail"
extern const ParameterIDRecord NR5G_txIntPwr;                  // "Int_Pwr"
extern const ParameterIDRecord NR5G_intermodProduct;           // "Intermod Product"
extern const ParameterIDRecord NR5G_txIntFreqOffset;           // "Int_F_Off"

// LTE anchor cell of non-standalone tests (18)
extern const ParameterIDRecord NR5G_pcc_InactiveIor;             // "NR5G_pcc_InactiveIor"
extern const ParameterIDRecord NR5G_LTEBand;                     // "LTE Band"
extern const ParameterIDRecord NR5G_LTEDLChannel;                // "LTE DL Channel"
extern const ParameterIDRecord NR5G_LTEBW;                       // "LTE BW"
extern const ParameterIDRecord NR5G_LTEulNumRB;                  // "LTE UL numRB"
extern const ParameterIDRecord NR5G_LTEulStartRB;                // "LTE UL startRB"
extern const ParameterIDRecord NR5G_LTEulMod;                    // "LTE UL Mod"
extern const ParameterIDRecord NR5G_LTEdlNumRB;                  // "LTE DL numRB"
extern const ParameterIDRecord NR5G_LTEIor;                      // "LTE Ior"
extern const ParameterIDRecord NR5G_LTETargetTxPwer;             // "LTE Target Tx Pwr"
extern const ParameterIDRecord NR5G_LTEdlStartRB;                // "LTE DL startRB"
extern const ParameterIDRecord NR5G_LTEdlMod;                    // "LTE DL Mod"
extern const ParameterIDRecord NR5G_LTEnumRxChain;               // "LTE Nbr of Rx Chain"
extern const ParameterIDRecord NR5G_LTEpathIndex;                // "LTE RF Path Index"
extern const ParameterIDRecord NR5G_LTEAuthKey;                  // "NR5G_LTEAuthKey"
extern const ParameterIDRecord NR5G_LTEAuthAlg;                  // "NR5G_LTEAuthAlg"
extern const ParameterIDRecord NR5G_LTEAuthKeyOPc;               // "NR5G_LTEAuthKeyOPc"
extern const ParameterIDRecord NR5G_LTEAuthIntegrityProtection;  // "NR5G_LTEAuthIntegrityProtection"

// Test and station settings (16)
extern const ParameterIDRecord
    NR5G_MeasureAll_EnableTxPower;  // "Enable Tx Power Measurements during MeasureAll"
extern const ParameterIDRecord NR5G_MeasureAll_EnableTxMod;  // "Enable Tx Mod Measurements during MeasureAll"
extern const ParameterIDRecord
    NR5G_MeasureAll_EnableTxACLR;                           // "Enable Tx ACLR Measurements during MeasureAll"
extern const ParameterIDRecord NR5G_Meas_Integ;             // "Integrity"
extern const ParameterIDRecord NR5G_BeamLockType;           // "Beam Lock Type"
extern const ParameterIDRecord NR5G_UniversalBeamLockType;  // "Universal Beam Lock Type"
extern const ParameterIDRecord RF_Out_Port;                 // "RF_Out_Port"
extern const ParameterIDRecord NR5G_MCC;                    // "MCC"
extern const ParameterIDRecord NR5G_MN;                     // "MNC"
extern const ParameterIDRecord NR5G_MNCLength;              // "MNCLength"
extern const ParameterIDRecord NR5G_MPESensor;              // "MPE Sensor"
extern const ParameterIDRecord NR5G_MMWFactoryTest;         // "MMW Factory Test"
extern const ParameterIDRecord NR5G_TxBurstMode;            // "NR5G Enable Tx Burst Mode"
extern const ParameterIDRecord NR5G_TxDutyCycle;            // "NR5G Tx Duty Cycle"
extern const ParameterIDRecord Override_Power_Class;        // "Override PowerClass"
extern const ParameterIDRecord NR5G_targetPowerClass;       // "NR5G_targetPowerClass"

}  // namespace AlgorithmIDs::NR5G
