/*
 * Gives other units the names of these records without building any of them: each line promises an
 * object that a single source unit defines. Code can name a record directly or reach its address
 * through the CharacterizationLoadTuner table in FunctionalIDsCatalogue.h, which follows the order
 * used here. The defining unit has to see these declarations, because a const at namespace scope
 * without extern has internal linkage and users of the name would then fail to link.
 */
#pragma once
// Characterization and load-tuner parameter identifiers: presence flags of the
// handset's transmit characterization and calibration tables, handset transmit
// and receive frequencies, load-tuner set-up, position and scattering
// parameters, and characterization file paths. Vocabulary only.
// "AptCharTblV3Present" is declared twice with the same values
// (AptCharTblV3Present, AptCharTblV3Present_2).
//
// Names and lifetime: FunctionalIDs.h.

#include "IDRecords.h"

namespace FunctionalIDs {

// Characterization and calibration data presence flags (20)
extern const ParameterIDRecord AptCharTblV1Present;
extern const ParameterIDRecord AptCharTblV2Present;
extern const ParameterIDRecord TxInternalCalCharTblV1Present;
// Holds the plain name because it precedes the other row with this key. Under the naming rule,
// swapping the two rows would swap which one carries _2.
extern const ParameterIDRecord AptCharTblV3Present;
// The key cannot be read back from this name: "V3.1" and "V3_1" would both turn into V3_1.
extern const ParameterIDRecord AptCharTblV3_1Present;
extern const ParameterIDRecord AptCharTblV4Present;
extern const ParameterIDRecord AptCharTblV5_RgiVsPwr_Present;
// A separate object with its own address, so comparing addresses tells it from AptCharTblV3Present
// while comparing key texts does not.
extern const ParameterIDRecord AptCharTblV3Present_2;
extern const ParameterIDRecord EptCharTblV1Present;
extern const ParameterIDRecord xptAmamV1Present;
extern const ParameterIDRecord TempCompAdjustmentInputFilePresent;
extern const ParameterIDRecord XptCharCalParams_Present;
extern const ParameterIDRecord XptCharCalParamsV1_Present;
// XPT, Xpt and xpt all occur in this group because names keep the case of their keys; making them
// uniform would break the match between name and key.
extern const ParameterIDRecord XPTParamsFromChar_Present;
extern const ParameterIDRecord TxInternalCalCharTblV2Present;
extern const ParameterIDRecord ReducedRgiDataPresent;
extern const ParameterIDRecord AptCharTblV6Present;
extern const ParameterIDRecord FBRxCharTblPresent;
extern const ParameterIDRecord calParamDataPresent;
extern const ParameterIDRecord RficReducedRgiDataPresent;

// Handset frequencies (2)
extern const ParameterIDRecord MobileTxFrequency_MHz;
extern const ParameterIDRecord MobileRxFrequency_MHz;

// Load tuner set-up (12)
extern const ParameterIDRecord LoadTunerFileFullName;
extern const ParameterIDRecord LoadTunerSParamDutFileFullName;
extern const ParameterIDRecord LoadTunerSParambackFileFullName;
extern const ParameterIDRecord LoadTunerMagnitude;
extern const ParameterIDRecord LoadTunerPhase;
extern const ParameterIDRecord LoadTunerFreq;
extern const ParameterIDRecord LoadTunerInterpMode;
extern const ParameterIDRecord LoadTunerDeembedDUT;
extern const ParameterIDRecord LoadTunerDeembedback;
extern const ParameterIDRecord LoadTunerFreqDetermination;
extern const ParameterIDRecord LoadTunerUpdateCal;
extern const ParameterIDRecord LoadTunerForceInit;

// Load tuner position and S-parameters (18)
extern const ParameterIDRecord MoveTuner_Target_X;
extern const ParameterIDRecord MoveTuner_Target_Y;
extern const ParameterIDRecord MoveTuner_Carriage;
extern const ParameterIDRecord MoveTuner_Probe1;
extern const ParameterIDRecord MoveTuner_Probe2;
extern const ParameterIDRecord MoveTuner_tunerLossAtCurrentPosn;
extern const ParameterIDRecord MoveTuner_tunerLossAt50ohm;
extern const ParameterIDRecord MoveTuner_tunerLossAtmtarget;
// The S-parameters run S11, S21, S12, S22, each as X then Y, so S21 comes before S12 for code that
// walks the group by position.
extern const ParameterIDRecord MoveTuner_S11_X;
extern const ParameterIDRecord MoveTuner_S11_Y;
extern const ParameterIDRecord MoveTuner_S21_X;
extern const ParameterIDRecord MoveTuner_S21_Y;
extern const ParameterIDRecord MoveTuner_S12_X;
extern const ParameterIDRecord MoveTuner_S12_Y;
extern const ParameterIDRecord MoveTuner_S22_X;
extern const ParameterIDRecord MoveTuner_S22_Y;
extern const ParameterIDRecord MoveTuner_UseClosestAvailFreq;
extern const ParameterIDRecord MoveTuner_ClosestAvailFreq;

// Characterization file paths (5)
extern const ParameterIDRecord TxInternalCal_RefData_FilePath;
extern const ParameterIDRecord APTCharV6FilePath;
extern const ParameterIDRecord TxLinVsTempVsFreqPOutFilePath;
extern const ParameterIDRecord TxXptDelayFilePath;
// Spelled fbrx here but FBRx in FBRxCharTblPresent; since lookups compare exact text, neither
// spelling can be used to build the other key.
extern const ParameterIDRecord fbrxCharFilePath;

}  // namespace FunctionalIDs
