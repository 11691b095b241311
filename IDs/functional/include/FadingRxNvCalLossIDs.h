#pragma once
// Fading, receive-measurement, NV and calibration-loss identifiers: fading
// scenario and signal source, receive power and averages, NV item, receive
// measurement and signalling selections, PRL upload, measurement personality,
// upload file paths, and the calibration database, loss values and loss maps.
// Vocabulary only.
//
// IsFBRxSupported and IsFBRxVSWRSupported are plain texts, not records.
// Fading_Scenario here is a setting; the result of the same key is
// Fading_Scenario_2 (ResultStatusVersionIDs.h).
//
// Names and lifetime: FunctionalIDs.h.

#include "IDRecords.h"

namespace FunctionalIDs {

// Fading and signal source (5)
extern const ParameterIDRecord Fading_Scenario;
extern const ParameterIDRecord Local_Oscillator_Source;
extern const ParameterIDRecord Is_Fading_on_Channel_1_Static;
extern const ParameterIDRecord Is_Fading_on_Channel_2_Static;
extern const ParameterIDRecord Enable_AutoRange;

// Utility identifier, receive power and averages (3)
extern const ParameterIDRecord utilityID;
extern const ParameterIDRecord Rx_Power;
extern const ParameterIDRecord MeasurementAverages;

// NV item (4)
extern const ParameterIDRecord NV_Item_ID;
extern const ParameterIDRecord NV_Item_Name;
extern const ParameterIDRecord NV_Item_Compensation_Values;
extern const ParameterIDRecord NV_Item_Operation_Mode;

// Receive measurement and signalling (11)
extern const ParameterIDRecord Primary_PCC_Get_Rx_Measurements;
extern const ParameterIDRecord Measure_Rx_Frequency_Error;
extern const ParameterIDRecord Apply_Tx_Freq_Correction;
extern const ParameterIDRecord SignalingMode;
extern const ParameterIDRecord TxAGCOverride;
extern const ParameterIDRecord FinalizeBSE_SignalingMode;
extern const ParameterIDRecord RFMode;
extern const ParameterIDRecord LNA_State;
extern const ParameterIDRecord DLMode;
extern const ParameterIDRecord FreqOffset;
extern const ParameterIDRecord GSM_Rx_Mode;

// Feedback-receiver capability keys (2)
extern const char IsFBRxSupported[];
extern const char IsFBRxVSWRSupported[];

// PRL upload, measurement personality and CW tone (6)
extern const ParameterIDRecord PRLFileFullFileName;
extern const ParameterIDRecord Upload_PhoneMode;
extern const ParameterIDRecord Upload_FailAction;
extern const ParameterIDRecord InitMeasPersonality;
extern const ParameterIDRecord WaitTimeForInitMeasPersonality;
extern const ParameterIDRecord Test_with_CW_tone_only;

// Upload file paths (3)
extern const ParameterIDRecord Nvk_Upld_FileNamePath;
extern const ParameterIDRecord NVXML_Upld_FileNamePath;
extern const ParameterIDRecord NVDef_Upld_FileNamePath;

// Calibration database and path-loss maps (14)
extern const ParameterIDRecord Backup_CalDB;
extern const ParameterIDRecord Source_Calconfig;
extern const ParameterIDRecord Target_Calconfig;
extern const ParameterIDRecord CalPath;
extern const ParameterIDRecord Freq;
extern const ParameterIDRecord Original_Loss;
extern const ParameterIDRecord Conducted_Loss;
extern const ParameterIDRecord Radiated_Loss;
extern const ParameterIDRecord Delta;
extern const ParameterIDRecord Adjusted_Loss;
extern const ParameterIDRecord FreqLossULMap_Conducted;
extern const ParameterIDRecord FreqLossDLMap_Conducted;
extern const ParameterIDRecord FreqLossULMap_Radiated;
extern const ParameterIDRecord FreqLossDLMap_Radiated;

}  // namespace FunctionalIDs
