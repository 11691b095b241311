#pragma once
// Set-up, call and configuration descriptors of the NR5G tests: band and power
// targets, call set-up and recovery, beam and polarisation options, transmit
// power limits and the total maximum power reduction, channel numbers and the
// bandwidth-part offset, the network-signalling value, transmit frequency-error
// results, uplink and downlink descriptions, bandwidth and channel lists,
// subcarrier spacing, waveforms, frame structure and duplex mode, resource-block
// allocations, modulations, power-control pattern, call type and information,
// algorithm name, loop-back mode, call and frequency modes.
//
// Every record has flag 1 and radix 10; the level (the scale) is 0 or 1000.
//
// Read by the reports (display name, and the unit where said):
//   equipment header  Call_Mode, NR5G_PtA_ARFCN, NR5G_CenterChannel_ARFCN,
//                     NR5G_SCS (and its unit "KHz"), NR5G_UplinkCenterChannelList,
//                     NR5G_UplinkBandwidthList, NR5G_DownlinkBandwidthList,
//                     NR5G_targetTxPwr, NR5G_Ior, NR5G_UL_StartRB, NR5G_UL_NumRB,
//                     UL_ModulationType, UL_Waveform
//   handset header    the same without Call_Mode, NR5G_targetTxPwr and UL_Waveform
//   uplink power      NR5G_Tx_total_MPR ("total MPR", unit "dB")
//   modulation, ACLR, VSWR and emission-mask reports  NR5G_UL_Desc ("UL Desc")
// Every other record is vocabulary that no code reads. The scale and radix a
// report hands the result logger are its own: "UplinkCenterChannelList" is
// logged with scale 1000 although its record holds 0.
//
// Keys are exact texts: "NR5G_SubFrameSymbolConfig " and
// "NR5G_TxxPwrOffSymbolLimit " (so spelled, "Txx") end in a blank, and so do
// their display names; "NR5G_LTEBand" shows as "NR Band"; the two
// "NR5G_Original_TX_Freq_Error_*" records share a display name and differ in
// unit. DUPLEX_MODE has no formatter: the TDD/FDD formatter belongs to
// Frame_Structure_Type.
//
// Names and lifetime: AlgorithmIDs.h.

#include "IDRecords.h"

namespace AlgorithmIDs {

// Set-up, call and configuration (62)
extern const ParameterIDRecord NR5G_LTEBand;
extern const ParameterIDRecord NR5G_targetTxPwr;
extern const ParameterIDRecord NR5G_RxOnlyCall;
extern const ParameterIDRecord NR5G_maxCallRecoveryAttempts;
extern const ParameterIDRecord NR5G_BeamSweep;
extern const ParameterIDRecord NR5G_TestReference;
extern const ParameterIDRecord NR5G_SubFrameSymbolConfig_;
extern const ParameterIDRecord NR5G_TxPwr_Max;
extern const ParameterIDRecord NR5G_TxPwr_Min;
extern const ParameterIDRecord NR5G_Tx_total_MPR;
extern const ParameterIDRecord NR5G_TxPwrSymbolUpperDelta;
extern const ParameterIDRecord NR5G_TxPwrSymbolLowerDelta;
extern const ParameterIDRecord NR5G_TxxPwrOffSymbolLimit_;
extern const ParameterIDRecord NR5G_Measure_Both_Pol;
extern const ParameterIDRecord NR5G_Test_Both_Link_Pol;
extern const ParameterIDRecord NR5G_Log_Beam_Refinement_Metrics;
extern const ParameterIDRecord NR5G_Link_Pol_ID;
extern const ParameterIDRecord NR5G_MaxPwr_across_Link_Pols;
extern const ParameterIDRecord NR5G_Ior;
extern const ParameterIDRecord NR5G_BWP_Start_PRB_Offset;
extern const ParameterIDRecord NR5G_PtA_ARFCN;
extern const ParameterIDRecord NR5G_SSB_ARFCN;
extern const ParameterIDRecord NR5G_CenterChannel_ARFCN;
extern const ParameterIDRecord NR5G_NS_Value;
extern const ParameterIDRecord NR5G_BEAM_POLARIZATION;
extern const ParameterIDRecord NR5G_Tech_Stop;
extern const ParameterIDRecord NR5G_SSB_ARFCN_List;
extern const ParameterIDRecord NR5G_UL_Desc;
extern const ParameterIDRecord NR5G_TX_Freq_Error;
extern const ParameterIDRecord NR5G_TX_Freq_Error_Ant0;
extern const ParameterIDRecord NR5G_TX_Freq_Error_Ant1;
extern const ParameterIDRecord NR5G_Original_TX_Freq_Error_Hz;
extern const ParameterIDRecord NR5G_Original_TX_Freq_Error_ppm;
extern const ParameterIDRecord NR5G_DL_Desc;
extern const ParameterIDRecord NR5G_UplinkBandwidthList;
extern const ParameterIDRecord NR5G_DownlinkBandwidthList;
extern const ParameterIDRecord NR5G_SCS;
extern const ParameterIDRecord UL_Waveform;
extern const ParameterIDRecord DL_Waveform;
extern const ParameterIDRecord Frame_Structure_Type;
extern const ParameterIDRecord DUPLEX_MODE;
extern const ParameterIDRecord NR5G_UplinkChannelList;
extern const ParameterIDRecord NR5G_DownlinkChannelList;
extern const ParameterIDRecord NR5G_UplinkCenterChannelList;
extern const ParameterIDRecord NR5G_DL_StartRB;
extern const ParameterIDRecord NR5G_DL_NumRB;
extern const ParameterIDRecord NR5G_DL_RBAllocMode;
extern const ParameterIDRecord DL_ModulationType;
extern const ParameterIDRecord NR5G_UL_StartRB;
extern const ParameterIDRecord NR5G_UL_NumRB;
extern const ParameterIDRecord NR5G_UL_StartRB_Cluster2;
extern const ParameterIDRecord NR5G_UL_NumRB_Cluster2;
extern const ParameterIDRecord NR5G_UL_RBAllocMode;
extern const ParameterIDRecord UL_ModulationType;
extern const ParameterIDRecord UL_PwrCtrlPtrn;
extern const ParameterIDRecord NR5G_CallType;
extern const ParameterIDRecord NR5G_CallInfo;
extern const ParameterIDRecord NR5G_ALG_NAME;
extern const ParameterIDRecord NR5G_Loop_Back_Mode;
extern const ParameterIDRecord Call_Mode;
extern const ParameterIDRecord Call_Mode_NSA_or_SA;
extern const ParameterIDRecord Freq_Mode;

}  // namespace AlgorithmIDs
