// Characterization and load-tuner parameter identifiers: the table, in declaration order.

#include "CharacterizationLoadTunerIDs.h"

#include "FunctionalIDsCatalogue.h"
#include "ValueFormatters.h"

namespace FunctionalIDs {

// Fields: key, display name, unit, level, flag, formatter, radix.

// Characterization and calibration data presence flags (20)
const ParameterIDRecord AptCharTblV1Present{
    "AptCharTblV1Present", "AptCharTblV1Present", "", 1000, 1, nullptr, 10};
// The version is part of the key text, and each version has its own record and not a shared one
// with a version value. Supporting another version therefore means a new definition plus a new
// entry in kGroup0 below.
const ParameterIDRecord AptCharTblV2Present{
    "AptCharTblV2Present", "AptCharTblV2Present", "", 1000, 1, nullptr, 10};
const ParameterIDRecord TxInternalCalCharTblV1Present{
    "TxInternalCalCharTblV1Present", "TxInternalCalCharTblV1Present", "", 1000, 1, nullptr, 10};
const ParameterIDRecord AptCharTblV3Present{
    "AptCharTblV3Present", "AptCharTblV3Present", "", 1000, 1, nullptr, 10};
// The underscore stands between the two version digits, and the key differs from
// "AptCharTblV3Present" only by the inserted "_1". Code that takes the version from the text after
// "V" has to read past the first digit, or it would take 3.1 for 3.
const ParameterIDRecord AptCharTblV3_1Present{
    "AptCharTblV3_1Present", "AptCharTblV3_1Present", "", 1000, 1, nullptr, 10};
const ParameterIDRecord AptCharTblV4Present{
    "AptCharTblV4Present", "AptCharTblV4Present", "", 1000, 1, nullptr, 10};
const ParameterIDRecord AptCharTblV5_RgiVsPwr_Present{
    "AptCharTblV5_RgiVsPwr_Present", "AptCharTblV5_RgiVsPwr_Present", "", 1000, 1, nullptr, 10};
// The object name ends in _2 because two objects in one namespace can't share a name, but the key
// is "AptCharTblV3Present", the same as for the earlier record. All seven fields are equal to that
// record's, so the two can be told apart only by address. Code that indexes this table by key must
// cope with a duplicate: a map filled from the 20 entries of this group ends up with 19 keys.
const ParameterIDRecord AptCharTblV3Present_2{
    "AptCharTblV3Present", "AptCharTblV3Present", "", 1000, 1, nullptr, 10};
const ParameterIDRecord EptCharTblV1Present{
    "EptCharTblV1Present", "EptCharTblV1Present", "", 1000, 1, nullptr, 10};
// Keys in this group don't share one capitalisation: this one starts with "xpt", others with "Xpt"
// or "XPT". A case-sensitive comparison needs the exact spelling shown here.
const ParameterIDRecord xptAmamV1Present{"xptAmamV1Present", "xptAmamV1Present", "", 1000, 1, nullptr, 10};
const ParameterIDRecord TempCompAdjustmentInputFilePresent{
    "TempCompAdjustmentInputFilePresent", "TempCompAdjustmentInputFilePresent", "", 1000, 1, nullptr, 10};
const ParameterIDRecord XptCharCalParams_Present{
    "XptCharCalParams_Present", "XptCharCalParams_Present", "", 1000, 1, nullptr, 10};
const ParameterIDRecord XptCharCalParamsV1_Present{
    "XptCharCalParamsV1_Present", "XptCharCalParamsV1_Present", "", 1000, 1, nullptr, 10};
const ParameterIDRecord XPTParamsFromChar_Present{
    "XPTParamsFromChar_Present", "XPTParamsFromChar_Present", "", 1000, 1, nullptr, 10};
const ParameterIDRecord TxInternalCalCharTblV2Present{
    "TxInternalCalCharTblV2Present", "TxInternalCalCharTblV2Present", "", 1000, 1, nullptr, 10};
// This whole key is also the tail of "RficReducedRgiDataPresent", the last record of the group. A
// substring search for it would match both, so compare complete keys.
const ParameterIDRecord ReducedRgiDataPresent{
    "ReducedRgiDataPresent", "ReducedRgiDataPresent", "", 1000, 1, nullptr, 10};
const ParameterIDRecord AptCharTblV6Present{
    "AptCharTblV6Present", "AptCharTblV6Present", "", 1000, 1, nullptr, 10};
const ParameterIDRecord FBRxCharTblPresent{
    "FBRxCharTblPresent", "FBRxCharTblPresent", "", 1000, 1, nullptr, 10};
const ParameterIDRecord calParamDataPresent{
    "calParamDataPresent", "calParamDataPresent", "", 1000, 1, nullptr, 10};
const ParameterIDRecord RficReducedRgiDataPresent{
    "RficReducedRgiDataPresent", "RficReducedRgiDataPresent", "", 1000, 1, nullptr, 10};

// Handset frequencies (2)
const ParameterIDRecord MobileTxFrequency_MHz{
    "MobileTxFrequency_MHz", "Mobile Tx Frequency", "MHz", 0, 1, nullptr, 10};
// Both handset frequencies are labelled MHz, while the load tuner records below use GHz. Passing a
// value from one to the other needs a factor of 1000: 1950 MHz here is 1.95 GHz there.
const ParameterIDRecord MobileRxFrequency_MHz{
    "MobileRxFrequency_MHz", "Mobile Rx Frequency", "MHz", 0, 1, nullptr, 10};

// Load tuner set-up (12)
const ParameterIDRecord LoadTunerFileFullName{
    "LoadTunerFileFullName", "Tuner Data File", "", 0, 1, nullptr, 10};
// From its display name this is the S-parameter file for the DUT plane, and the next record is the
// one for the back plane. Each plane also has its own yes/no option further down,
// LoadTunerDeembedDUT and LoadTunerDeembedback, so file and option are separate values that have
// to be kept in step.
const ParameterIDRecord LoadTunerSParamDutFileFullName{
    "LoadTunerSParamDutFileFullName", "S-Param File For DUT Plane", "", 0, 1, nullptr, 10};
const ParameterIDRecord LoadTunerSParambackFileFullName{
    "LoadTunerSParambackFileFullName", "S-Param File For Back Plane", "", 0, 1, nullptr, 10};
const ParameterIDRecord LoadTunerMagnitude{"LoadTunerMagnitude", "Magnitude", "", 0, 1, nullptr, 10};
const ParameterIDRecord LoadTunerPhase{"LoadTunerPhase", "Phase", "", 0, 1, nullptr, 10};
// The display name is just "Frequency", as the tuner prefix appears only in the key. Where records
// from several groups are shown together, the key is what tells this one from the handset
// frequencies.
const ParameterIDRecord LoadTunerFreq{"LoadTunerFreq", "Frequency", "GHz", 0, 1, nullptr, 10};
// Despite the word Mode in the key, the value goes through the yes/no formatter, so it is
// presented as a switch and not as a choice among several interpolation methods.
const ParameterIDRecord LoadTunerInterpMode{
    "LoadTunerInterpMode", "Interpolation", "", 0, 1, FormatYesNoValue, 10};
const ParameterIDRecord LoadTunerDeembedDUT{
    "LoadTunerDeembedDUT", "Deembed DUT Plane", "", 0, 1, FormatYesNoValue, 10};
const ParameterIDRecord LoadTunerDeembedback{
    "LoadTunerDeembedback", "Deembed Back Plane", "", 0, 1, FormatYesNoValue, 10};
// This is the one record in the set-up group with a formatter of its own kind: five others use
// FormatYesNoValue and the remaining six pass nullptr. A changed set of values for this option has
// to be matched in FormatFreqDeterminationValue, or the displayed text no longer follows the
// value.
const ParameterIDRecord LoadTunerFreqDetermination{
    "LoadTunerFreqDetermination", "LoadTunerFreqDetermination", "", 0, 1, FormatFreqDeterminationValue, 10};
const ParameterIDRecord LoadTunerUpdateCal{
    "LoadTunerUpdateCal", "Update Cal Offsets", "", 0, 1, FormatYesNoValue, 10};
// The display text "Initialization" drops the word Force, and the value is formatted as yes or no.
const ParameterIDRecord LoadTunerForceInit{
    "LoadTunerForceInit", "Initialization", "", 0, 1, FormatYesNoValue, 10};

// Load tuner position and S-parameters (18)
const ParameterIDRecord MoveTuner_Target_X{"MoveTuner_Target_X", "Target X", "", 0, 1, nullptr, 10};
const ParameterIDRecord MoveTuner_Target_Y{"MoveTuner_Target_Y", "Target Y", "", 0, 1, nullptr, 10};
const ParameterIDRecord MoveTuner_Carriage{"MoveTuner_Carriage", "Carriage", "", 0, 1, nullptr, 10};
const ParameterIDRecord MoveTuner_Probe1{"MoveTuner_Probe1", "Probe1", "", 0, 1, nullptr, 10};
const ParameterIDRecord MoveTuner_Probe2{"MoveTuner_Probe2", "Probe2", "", 0, 1, nullptr, 10};
// The three loss records share the unit dB and differ in the tuner position they refer to:
// current, 50 ohm and target. Losses in dB are differences of levels, so they add and subtract
// directly: a 30 dBm signal with 2 dB of loss leaves 28 dBm.
const ParameterIDRecord MoveTuner_tunerLossAtCurrentPosn{
    "MoveTuner_tunerLossAtCurrentPosn", "Tuner Loss At Current Position", "dB", 0, 1, nullptr, 10};
const ParameterIDRecord MoveTuner_tunerLossAt50ohm{
    "MoveTuner_tunerLossAt50ohm", "Tuner Loss At 50ohm Position", "dB", 0, 1, nullptr, 10};
const ParameterIDRecord MoveTuner_tunerLossAtmtarget{
    "MoveTuner_tunerLossAtmtarget", "Tuner Loss At target Position", "dB", 0, 1, nullptr, 10};
// Each S-parameter is split into an x record and a y record, giving 4 x 2 = 8 entries in the order
// s11, s21, s12, s22. That order puts s21 before s12, so code that addresses these by position
// must not assume ascending row order.
const ParameterIDRecord MoveTuner_S11_X{"MoveTuner_S11_X", "s11 x", "", 0, 1, nullptr, 10};
const ParameterIDRecord MoveTuner_S11_Y{"MoveTuner_S11_Y", "s11 y", "", 0, 1, nullptr, 10};
const ParameterIDRecord MoveTuner_S21_X{"MoveTuner_S21_X", "s21 x", "", 0, 1, nullptr, 10};
const ParameterIDRecord MoveTuner_S21_Y{"MoveTuner_S21_Y", "s21 y", "", 0, 1, nullptr, 10};
const ParameterIDRecord MoveTuner_S12_X{"MoveTuner_S12_X", "s12 x", "", 0, 1, nullptr, 10};
const ParameterIDRecord MoveTuner_S12_Y{"MoveTuner_S12_Y", "s12 y", "", 0, 1, nullptr, 10};
const ParameterIDRecord MoveTuner_S22_X{"MoveTuner_S22_X", "s22 x", "", 0, 1, nullptr, 10};
const ParameterIDRecord MoveTuner_S22_Y{"MoveTuner_S22_Y", "s22 y", "", 0, 1, nullptr, 10};
const ParameterIDRecord MoveTuner_UseClosestAvailFreq{
    "MoveTuner_UseClosestAvailFreq", "Use Closest Available Freq", "", 0, 1, FormatYesNoValue, 10};
// The yes/no option just before this record and the frequency here are independent values with
// separate keys. This one is in GHz, like LoadTunerFreq, so the two can be compared without
// conversion.
const ParameterIDRecord MoveTuner_ClosestAvailFreq{
    "MoveTuner_ClosestAvailFreq", "Closest Available Frequency", "GHz", 0, 1, nullptr, 10};

// Characterization file paths (5)
const ParameterIDRecord TxInternalCal_RefData_FilePath{
    "TxInternalCal_RefData_FilePath", "TxInternalCal_RefData_FilePath", "", 1000, 1, nullptr, 10};
// The five path records carry level 1000, as the presence flags do, while the handset and load
// tuner records between them carry 0. The key holds "V6" and is separate from the
// AptCharTblV6Present flag; nothing in the table links the two.
const ParameterIDRecord APTCharV6FilePath{"APTCharV6FilePath", "APTCharV6FilePath", "", 1000, 1, nullptr, 10};
const ParameterIDRecord TxLinVsTempVsFreqPOutFilePath{
    "TxLinVsTempVsFreqPOutFilePath", "TxLinVsTempVsFreqPOutFilePath", "", 1000, 1, nullptr, 10};
const ParameterIDRecord TxXptDelayFilePath{
    "TxXptDelayFilePath", "TxXptDelayFilePath", "", 1000, 1, nullptr, 10};
const ParameterIDRecord fbrxCharFilePath{"fbrxCharFilePath", "fbrxCharFilePath", "", 1000, 1, nullptr, 10};

}  // namespace FunctionalIDs

namespace FunctionalIDs::Catalogue {
namespace {

// The order follows the definitions above and isn't sorted by version: AptCharTblV6Present sits at
// index 16, and the second V3 record at index 7 follows V5. An index into this array therefore
// says nothing about the version.
constexpr const ParameterIDRecord* const kGroup0[] = {
    &AptCharTblV1Present,
    &AptCharTblV2Present,
    &TxInternalCalCharTblV1Present,
    &AptCharTblV3Present,
    &AptCharTblV3_1Present,
    &AptCharTblV4Present,
    &AptCharTblV5_RgiVsPwr_Present,
    &AptCharTblV3Present_2,
    &EptCharTblV1Present,
    &xptAmamV1Present,
    &TempCompAdjustmentInputFilePresent,
    &XptCharCalParams_Present,
    &XptCharCalParamsV1_Present,
    &XPTParamsFromChar_Present,
    &TxInternalCalCharTblV2Present,
    &ReducedRgiDataPresent,
    &AptCharTblV6Present,
    &FBRxCharTblPresent,
    &calParamDataPresent,
    &RficReducedRgiDataPresent,
};
// The same array names appear in the other tables' source files. The unnamed namespace gives them
// internal linkage, so the linker sees no clash, but joining two of these sources into one
// translation unit would redefine them.
constexpr const ParameterIDRecord* const kGroup1[] = {
    &MobileTxFrequency_MHz,
    &MobileRxFrequency_MHz,
};
constexpr const ParameterIDRecord* const kGroup2[] = {
    &LoadTunerFileFullName,
    &LoadTunerSParamDutFileFullName,
    &LoadTunerSParambackFileFullName,
    &LoadTunerMagnitude,
    &LoadTunerPhase,
    &LoadTunerFreq,
    &LoadTunerInterpMode,
    &LoadTunerDeembedDUT,
    &LoadTunerDeembedback,
    &LoadTunerFreqDetermination,
    &LoadTunerUpdateCal,
    &LoadTunerForceInit,
};
// Targets, positions, losses and S-parameters share one array, so a reader that needs only the
// losses has to select by key or by unit; there is no subgroup for them.
constexpr const ParameterIDRecord* const kGroup3[] = {
    &MoveTuner_Target_X,
    &MoveTuner_Target_Y,
    &MoveTuner_Carriage,
    &MoveTuner_Probe1,
    &MoveTuner_Probe2,
    &MoveTuner_tunerLossAtCurrentPosn,
    &MoveTuner_tunerLossAt50ohm,
    &MoveTuner_tunerLossAtmtarget,
    &MoveTuner_S11_X,
    &MoveTuner_S11_Y,
    &MoveTuner_S21_X,
    &MoveTuner_S21_Y,
    &MoveTuner_S12_X,
    &MoveTuner_S12_Y,
    &MoveTuner_S22_X,
    &MoveTuner_S22_Y,
    &MoveTuner_UseClosestAvailFreq,
    &MoveTuner_ClosestAvailFreq,
};
constexpr const ParameterIDRecord* const kGroup4[] = {
    &TxInternalCal_RefData_FilePath,
    &APTCharV6FilePath,
    &TxLinVsTempVsFreqPOutFilePath,
    &TxXptDelayFilePath,
    &fbrxCharFilePath,
};

// The second slot takes arrays of different lengths, from 2 entries for the handset frequencies to
// 20 for the presence flags. The empty third slot is the list of bare key strings, unused in this
// table. The total is 20+2+12+18+5 = 57 records.
constexpr Group kGroups[] = {
    {"Characterization and calibration data presence flags", kGroup0, {}},
    {"Handset frequencies", kGroup1, {}},
    {"Load tuner set-up", kGroup2, {}},
    {"Load tuner position and S-parameters", kGroup3, {}},
    {"Characterization file paths", kGroup4, {}},
};

}  // namespace

// The table refers to kGroups, which refers to the group arrays, which refer to the records, so
// each layer has to be declared before the next. constinit guarantees static initialisation for
// the table object itself. It makes no such promise for the records, which are plain const objects
// with their own initialisation.
constinit const Table CharacterizationLoadTuner{"Characterization and load-tuner parameter identifiers",
                                                kGroups};

}  // namespace FunctionalIDs::Catalogue
