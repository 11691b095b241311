#pragma once
// Test-setup, carrier, RF-device and beam descriptors: test-setup switches, the
// bands of the secondary component carriers and the channel bandwidths of all
// carriers, the handset's RF device, signal-path, antenna, PLL, NB and lane
// identifiers of its transmit chain and four receive chains, the converter
// sample rates per carrier, the RF path index, the power-amplifier current
// measurement and the beam-sweep parameters.
//
// Every record has flag 1 and radix 10; the level (the scale) is 0 or 1000.
//
// Arrays, indexed as follows:
//   Not_An_SCC[8]        by secondary-carrier number; element 0 ("Not_An_SCC")
//                        stands for a carrier that is no secondary carrier and
//                        has no formatter, elements 1 to 7 show a band through
//                        FormatBandValue
//   Ch_BW[8]             by carrier: 0 the primary, 1 to 7 the secondaries
//   NR5G_device0[5], NR5G_SigPath0[5], NR5G_AntPath_Tx[5], NR5G_AntNum_Tx[5],
//   NR5G_PLLId_Tx[5], NR5G_NBId_Tx[5], NR5G_LaneId_Tx[5]
//                        by chain: 0 the transmit chain, 1 to 4 receive chains 0
//                        to 3 (element 0 of the first two has no "_Tx" in its
//                        key, but its display name ends in "_Tx")
//   Pcc_Adc_Rate_Nr[24]  ADC rates of the primary and secondary carriers 1 to 7
//                        at 0 to 7, DAC rates at 8 to 15, ETDAC rates at 16 to
//                        23; unit "KHz" (the ADC keys spell "Adc")
//
// Read by the reports: RMC_Type (its display name, equipment header). Every
// other record is vocabulary that no code reads. Keys with blanks ("Beam Sweep
// Method", "AG0 Beam ID List") are used as they stand.
//
// Names and lifetime: AlgorithmIDs.h.

#include "IDRecords.h"

namespace AlgorithmIDs {

// Test-setup switches (9)
extern const ParameterIDRecord NR5G_Enable_CSIRS;
extern const ParameterIDRecord NR5G_Enable_ULMIMO;
extern const ParameterIDRecord RMC_Type;
extern const ParameterIDRecord NR5G_FBRx_MeasCount;
extern const ParameterIDRecord NR5G_Enable_BandFilter;
extern const ParameterIDRecord NR5G_Enable_L2NRMeas;
extern const ParameterIDRecord Meas_Integrity;
extern const ParameterIDRecord FTM_TestMode;
extern const ParameterIDRecord ApplyNR5GFrequencyCorrection;

// Secondary-carrier bands, by secondary-carrier number (8)
extern const ParameterIDRecord Not_An_SCC[8];

// Channel bandwidths, by carrier (8)
extern const ParameterIDRecord Ch_BW[8];

// RF devices and paths, by chain (transmit, receive 0 to 3) (35)
extern const ParameterIDRecord NR5G_device0[5];
extern const ParameterIDRecord NR5G_SigPath0[5];
extern const ParameterIDRecord NR5G_AntPath_Tx[5];
extern const ParameterIDRecord NR5G_AntNum_Tx[5];
extern const ParameterIDRecord NR5G_PLLId_Tx[5];
extern const ParameterIDRecord NR5G_NBId_Tx[5];
extern const ParameterIDRecord NR5G_LaneId_Tx[5];

// Converter rates, by carrier (ADC, DAC, ETDAC) (24)
extern const ParameterIDRecord Pcc_Adc_Rate_Nr[24];

// RF path, power-amplifier current and beams (13)
extern const ParameterIDRecord RF_Path_Index;
extern const ParameterIDRecord Measure_PA_Current;
extern const ParameterIDRecord Current_Measured;
extern const ParameterIDRecord Beam_Sweep_Measurement_Type;
extern const ParameterIDRecord Beam_Sweep_Method;
extern const ParameterIDRecord Beam_Sweep_Enable_Dual_Tx;
extern const ParameterIDRecord Tx_Beam_ID;
extern const ParameterIDRecord Rx_Beam_ID;
extern const ParameterIDRecord Beam_List_Input_Method;
extern const ParameterIDRecord Antenna_Group_Enablement;
extern const ParameterIDRecord AG0_Beam_ID_List;
extern const ParameterIDRecord AG1_Beam_ID_List;
extern const ParameterIDRecord Paired_Beam_ID;

}  // namespace AlgorithmIDs
