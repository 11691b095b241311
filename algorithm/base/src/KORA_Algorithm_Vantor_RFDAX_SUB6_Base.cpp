/*
 * Keeps the NR sub-6 settings of a session in records that its algorithm objects share, with ten
 * carrier blocks held in step with one set of current-carrier fields. Constructing an object from
 * a session fetches or creates the records and writes the defaults, so attributes have to be
 * delivered after that. AddAttribute offers a name to the base class first, then lets the
 * attribute engine write the value into the Inputs record, loads the stored block if the active
 * carrier changed, and stores the current fields back into it. Measured results go to the object's
 * own record of the active carrier.
 */
#include "KORA_Algorithm_Vantor_RFDAX_SUB6_Base.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "KORA_Session.h"
#include "KORA_StringHelper.h"
#include "SessionKeys.h"
#include "SessionRecords.h"

using kora::algorithm::GetOrRegister;

namespace {

// The session keys of the records this class gets or creates, in that order.
const std::string kInputsKey = AlgorithmSessionKeys::Inputs_ID;
const std::string kConfigKey = AlgorithmSessionKeys::Config_ID;
const std::string kInternalsKey = AlgorithmSessionKeys::Internals_ID;
const std::string kCacheKey = AlgorithmSessionKeys::Cache_ID;
const std::string kAttributeEngineKey = AlgorithmSessionKeys::AttributeEngine_ID;

// Bounds both the reset loop and the index check, so m_CarrierData and m_OutputsMobile, which are
// indexed after that check, must hold at least ten entries.
constexpr int kCarriers = 10;

// Accepts 0 to 9. The -1 that the defaults put into m_IntraAssocCarrier fails here, so an
// association switched on before its carrier is named is reported and not applied.
bool IsCarrier(int index) {
    return index >= 0 && index < kCarriers;
}

template <class T>
void Assign(T& to, const T& from) {
    // Both parameters deduce the same T, so a pair of fields whose types differ between the two
    // records does not compile. This also protects the byte copy in the other direction, which
    // cannot see types.
    to = from;
}
// Element by element: the chain arrays have four entries, which the compiler
// moves in place (a library call per array would cost more than the copy).
template <class T, std::size_t N>
void Assign(T (&to)[N], const T (&from)[N]) {
    // Arrays cannot be assigned with =, so they need this overload, which is chosen as the more
    // specialized one. N comes from both sides and has to agree.
    for (std::size_t i = 0; i < N; ++i) {
        to[i] = from[i];
    }
}

// The fields that the current-carrier fields of the Inputs record and a
// carrier block share, both ways, as pairs (current field, block field). The
// four sub-band fields are apart: they go to the block only (Copy_CurrentToCarrier).
template <class F>
void ForEachMirroredField(KORA_Algorithm_Vantor_SUB6_Inputs& in, KORA_SUB6_CC_Data& block, F&& f) {
    // A field added to both records belongs here and in Copy_CurrentToCarrier. Listed here alone
    // it would be loaded on a carrier switch but never stored, so a value set for carrier 1 would
    // give way to the block's old one on the next return to carrier 1.
    f(in.m_Band, block.m_Band);
    f(in.m_ChannelRange, block.m_ChannelRange);
    f(in.m_PointAChannel, block.m_PointAChannel);
    f(in.m_BandwidthPartOffset, block.m_BandwidthPartOffset);
    f(in.m_DLChannel, block.m_DLChannel);
    f(in.m_ULChannel, block.m_ULChannel);
    f(in.m_DLFrequencyMHz, block.m_DLFrequencyMHz);
    f(in.m_ULFrequencyMHz, block.m_ULFrequencyMHz);
    f(in.m_DLPointAChannel, block.m_DLPointAChannel);
    f(in.m_ULPointAChannel, block.m_ULPointAChannel);
    f(in.m_Bandwidth, block.m_Bandwidth);
    f(in.m_SubCarrierSpacing, block.m_SubCarrierSpacing);
    f(in.m_UplinkActive, block.m_UplinkActive);
    f(in.m_IntraContiguous, block.m_IntraContiguous);
    f(in.m_IntraAssocCarrierSet, block.m_IntraAssocCarrierSet);
    f(in.m_IntraAssocCarrier, block.m_IntraAssocCarrier);
    f(in.m_DLPower, block.m_DLPower);
    f(in.m_ULPower, block.m_ULPower);
    f(in.m_RBAllocation, block.m_RBAllocation);
    f(in.m_ULRBStart, block.m_ULRBStart);
    f(in.m_ULRBNumberOf, block.m_ULRBNumberOf);
    f(in.m_ULRBSpare, block.m_ULRBSpare);
    f(in.m_DuplexMode, block.m_DuplexMode);
    f(in.m_ULModulationType, block.m_ULModulationType);
    f(in.m_DLModulationType, block.m_DLModulationType);
    f(in.m_OfdmType, block.m_OfdmType);
    f(in.m_ULPowerClassOverride, block.m_ULPowerClassOverride);
    f(in.m_PowerClassSpare, block.m_PowerClassSpare);
    f(in.m_TxDutyCycleContinuous, block.m_TxDutyCycleContinuous);
    f(in.m_TxDutyCyclePattern, block.m_TxDutyCyclePattern);
    f(in.m_TuneRxChainMask, block.m_TuneRxChainMask);
    f(in.m_SelectedRxChainMask, block.m_SelectedRxChainMask);
    f(in.m_MeasRxLevel, block.m_MeasRxLevel);
    f(in.m_MeasEstSen, block.m_MeasEstSen);
    f(in.m_OverrideLnaState, block.m_OverrideLnaState);
    f(in.m_LnaState, block.m_LnaState);
    f(in.m_RxDevice, block.m_RxDevice);
    f(in.m_RxSignalPath, block.m_RxSignalPath);
    f(in.m_RxAntennaPath, block.m_RxAntennaPath);
    f(in.m_RxPllId, block.m_RxPllId);
    f(in.m_RxAntennaNumber, block.m_RxAntennaNumber);
    f(in.m_TxDevice, block.m_TxDevice);
    f(in.m_TxSignalPath, block.m_TxSignalPath);
    f(in.m_TxAntennaPath, block.m_TxAntennaPath);
    f(in.m_TxPllId, block.m_TxPllId);
    f(in.m_TxAntennaNumber, block.m_TxAntennaNumber);
}


// Loads a stored block through the pair list. The sub-band fields are not in that list and keep
// the values they had before the load.
void Copy_CarrierToCurrent(KORA_Algorithm_Vantor_SUB6_Inputs& in, KORA_SUB6_CC_Data& block) {
    ForEachMirroredField(in, block, [](auto& current, const auto& stored) { Assign(current, stored); });
}

// The copy into the block runs after every attribute of every delivery, so it
// moves runs of fields rather than field by field: a run is a stretch of
// fields that stand in the same order and at the same distances in the
// current fields and in a block, copied whole (the padding between them
// included, which carries nothing in either record). The assertions keep every
// field of a run where the run expects it; the copy moves exactly the fields
// of ForEachMirroredField and the four sub-band fields.
template <std::size_t CurrentAt, std::size_t BlockAt, std::size_t Size>
void CopyRun(const KORA_Algorithm_Vantor_SUB6_Inputs& in, KORA_SUB6_CC_Data& block) {
    // Offsets and size are template arguments, so a run that would reach past the end of either
    // record stops the build instead of overwriting memory at run time.
    static_assert(CurrentAt + Size <= sizeof(KORA_Algorithm_Vantor_SUB6_Inputs));
    static_assert(BlockAt + Size <= sizeof(KORA_SUB6_CC_Data));
    // A raw byte copy is defined only for trivially copyable fields. A std::string or a vector
    // inside a run would end up with two owners of one buffer.
    std::memcpy(reinterpret_cast<char*>(&block) + BlockAt, reinterpret_cast<const char*>(&in) + CurrentAt, Size);
}

#define KORA_CURRENT_AT(field) offsetof(KORA_Algorithm_Vantor_SUB6_Inputs, field)
#define KORA_BLOCK_AT(field) offsetof(KORA_SUB6_CC_Data, field)
// `field` stands as far from `first` in the current fields as in a block.
#define KORA_IN_RUN(first, field)                                                          \
    static_assert(KORA_CURRENT_AT(field) - KORA_CURRENT_AT(first) ==                        \
                      KORA_BLOCK_AT(field) - KORA_BLOCK_AT(first) &&                        \
                      sizeof(KORA_Algorithm_Vantor_SUB6_Inputs::field) == sizeof(KORA_SUB6_CC_Data::field), \
                  #field " is not where the run of " #first " has it")
// The size goes from the start of the first field to the end of the last: with the first at offset
// 100 and an eight-byte last field at 108 it is 108 + 8 - 100 = 16 bytes. The names in and block
// are taken from the function that uses the macro.
#define KORA_COPY_RUN(first, last)                                                                    \
    CopyRun<KORA_CURRENT_AT(first), KORA_BLOCK_AT(first),                                            \
            KORA_CURRENT_AT(last) + sizeof(KORA_Algorithm_Vantor_SUB6_Inputs::last) - KORA_CURRENT_AT(first)>( \
        in, block)

// Distances are compared, not offsets: if a run starts at 40 in one record and at 200 in the
// other, a field at 52 must stand at 212. A field added to one record only, and shifting those
// behind it, breaks the build. One added at the same place in both passes, and is copied with the
// run although no line names it.
KORA_IN_RUN(m_Band, m_SubBandId);
KORA_IN_RUN(m_Band, m_SubBandULChannelRangeSet);
KORA_IN_RUN(m_Band, m_SubBandULChannelHigh);
KORA_IN_RUN(m_Band, m_SubBandULChannelLow);
KORA_IN_RUN(m_PointAChannel, m_BandwidthPartOffset);
KORA_IN_RUN(m_PointAChannel, m_DLChannel);
KORA_IN_RUN(m_PointAChannel, m_ULChannel);
KORA_IN_RUN(m_DLFrequencyMHz, m_ULFrequencyMHz);
KORA_IN_RUN(m_DLFrequencyMHz, m_DLPointAChannel);
KORA_IN_RUN(m_DLFrequencyMHz, m_ULPointAChannel);
KORA_IN_RUN(m_Bandwidth, m_SubCarrierSpacing);
KORA_IN_RUN(m_UplinkActive, m_IntraContiguous);
KORA_IN_RUN(m_UplinkActive, m_IntraAssocCarrierSet);
KORA_IN_RUN(m_UplinkActive, m_IntraAssocCarrier);
KORA_IN_RUN(m_DLPower, m_ULPower);
KORA_IN_RUN(m_DLPower, m_RBAllocation);
KORA_IN_RUN(m_ULRBStart, m_ULRBNumberOf);
KORA_IN_RUN(m_ULRBStart, m_ULRBSpare);
KORA_IN_RUN(m_ULModulationType, m_DLModulationType);
KORA_IN_RUN(m_ULPowerClassOverride, m_PowerClassSpare);
KORA_IN_RUN(m_TxDutyCycleContinuous, m_TxDutyCyclePattern);
KORA_IN_RUN(m_RxDevice, m_RxSignalPath);
KORA_IN_RUN(m_RxDevice, m_RxAntennaPath);
KORA_IN_RUN(m_RxDevice, m_RxPllId);
KORA_IN_RUN(m_RxDevice, m_RxAntennaNumber);
KORA_IN_RUN(m_TxDevice, m_TxSignalPath);
KORA_IN_RUN(m_TxDevice, m_TxAntennaPath);
KORA_IN_RUN(m_TxDevice, m_TxPllId);
KORA_IN_RUN(m_TxDevice, m_TxAntennaNumber);

void Copy_CurrentToCarrier(KORA_Algorithm_Vantor_SUB6_Inputs& in, KORA_SUB6_CC_Data& block) {
    KORA_COPY_RUN(m_Band, m_SubBandULChannelLow);  // the sub-band fields among them
    KORA_COPY_RUN(m_PointAChannel, m_ULChannel);
    KORA_COPY_RUN(m_DLFrequencyMHz, m_ULPointAChannel);
    // A run with the same first and last name moves a single field. It needs no KORA_IN_RUN line,
    // as its distance is 0 in both records; the size comes from the Inputs field and relies on the
    // equal types that Assign enforces.
    KORA_COPY_RUN(m_ChannelRange, m_ChannelRange);
    KORA_COPY_RUN(m_Bandwidth, m_SubCarrierSpacing);
    KORA_COPY_RUN(m_UplinkActive, m_IntraAssocCarrier);
    KORA_COPY_RUN(m_DLPower, m_RBAllocation);
    KORA_COPY_RUN(m_ULRBStart, m_ULRBSpare);
    KORA_COPY_RUN(m_DuplexMode, m_DuplexMode);
    KORA_COPY_RUN(m_ULModulationType, m_DLModulationType);
    KORA_COPY_RUN(m_OfdmType, m_OfdmType);
    KORA_COPY_RUN(m_ULPowerClassOverride, m_PowerClassSpare);
    KORA_COPY_RUN(m_TxDutyCycleContinuous, m_TxDutyCyclePattern);
    KORA_COPY_RUN(m_TuneRxChainMask, m_TuneRxChainMask);
    KORA_COPY_RUN(m_SelectedRxChainMask, m_SelectedRxChainMask);
    KORA_COPY_RUN(m_MeasRxLevel, m_MeasRxLevel);
    KORA_COPY_RUN(m_MeasEstSen, m_MeasEstSen);
    KORA_COPY_RUN(m_OverrideLnaState, m_OverrideLnaState);
    KORA_COPY_RUN(m_LnaState, m_LnaState);
    KORA_COPY_RUN(m_RxDevice, m_RxAntennaNumber);
    KORA_COPY_RUN(m_TxDevice, m_TxAntennaNumber);
}

#undef KORA_COPY_RUN
#undef KORA_IN_RUN
#undef KORA_BLOCK_AT
#undef KORA_CURRENT_AT

// The parameter is a reference to an array of exactly four entries, so a chain field of another
// length does not compile and no entry can keep an old value.
void SetChainFields(std::int16_t (&fields)[4], std::int16_t value) {
    std::fill(std::begin(fields), std::end(fields), value);
}

// The defaults that a carrier block and the current-carrier fields of the
// Inputs record share (the fields have the same names in both).
template <class Carrier>
void ResetSharedCarrierDefaults(Carrier& c) {
    // Runs eleven times per reset, for the current fields and for the ten blocks, so a default
    // added here must exist under the same name in both records. Defaults that differ between
    // them, such as the channels, belong in ResetInputs and ResetCarrierBlock.
    c.m_Band = KORA_NR_BAND_N78;
    c.m_SubBandId = KORA_NR_SUB_BAND_FULL;
    c.m_SubBandULChannelRangeSet = false;
    c.m_PointAChannel = 636074;
    c.m_Bandwidth = NR5G_BW_20MHZ;
    c.m_SubCarrierSpacing = NR5G_SCS_30KHZ;
    c.m_IntraContiguous = false;
    c.m_IntraAssocCarrierSet = false;
    c.m_IntraAssocCarrier = -1;
    c.m_DLPower = -40.0;
    c.m_ULPower = 23.0;
    c.m_RBAllocation = NR5G_ULRB_MANUAL;
    c.m_ULRBStart = 0;
    c.m_ULRBNumberOf = 51;
    c.m_ULRBSpare = 0;
    c.m_DuplexMode = KORA_NR_DUPLEX_TDD;
    c.m_OfdmType = NR5G_UL_WAVEFORM_CP_OFDM;
    c.m_ULPowerClassOverride = -1;
    c.m_TxDutyCycleContinuous = 1;
    c.m_TxDutyCyclePattern = 10;
    c.m_TuneRxChainMask = 1;
    c.m_SelectedRxChainMask = 1;
    c.m_MeasRxLevel = false;
    c.m_MeasEstSen = false;
    c.m_OverrideLnaState = 0;
    c.m_LnaState = 0;
    SetChainFields(c.m_RxDevice, 999);
    SetChainFields(c.m_RxSignalPath, 999);
    SetChainFields(c.m_RxAntennaPath, 999);
    SetChainFields(c.m_RxPllId, 999);
    SetChainFields(c.m_RxAntennaNumber, 999);
    c.m_TxDevice = 999;
    c.m_TxSignalPath = 999;
    c.m_TxAntennaPath = 999;
    c.m_TxPllId = 999;
    c.m_TxAntennaNumber = 999;
}

// Only block 0 is reset as primary, so after a reset the uplink is on for carrier 0 alone.
void ResetCarrierBlock(KORA_SUB6_CC_Data& block, bool primary) {
    ResetSharedCarrierDefaults(block);
    block.m_CarrierSpare1 = 9999;
    // The blocks start with their channels at point A, 636074, while the current fields start at
    // 636686. The first attribute that reaches the engine and leaves carrier 0 active copies
    // 636686 over the value in block 0; another block keeps 636074 until its carrier is active and
    // receives its own channel.
    block.m_DLChannel = 636074;
    block.m_ULChannel = 636074;
    block.m_UplinkActive = primary;
    block.m_CarrierSpare2 = 10;
    block.m_CarrierSpare3 = 1023;
}

// The test defaults every RFDAX construction writes. Fields without a default
// (m_SubBandULChannelHigh/Low, m_PowerClassSpare, m_DownlinkOnly,
// m_ULMcsOverride, m_ULModulationCodingScheme, m_MeasObwUpperLimit,
// m_RxPathIndex, m_TxPathIndex and a block's derived fields) keep their value.
void ResetInputs(KORA_Algorithm_Vantor_SUB6_Inputs& in) {
    KORA_StringHelper::StrCpy(in.m_PathLabel, "5GNR_SUB6", sizeof in.m_PathLabel);
    in.m_PathNumFL = 4;
    in.m_PathNumRL = 5;
    in.m_SegmentDurationMs = 0;
    in.m_SegmentTimingPadBeginMs = 0;
    in.m_SegmentTimingPadEndMs = 10;
    in.m_SelectiveSampleCount = 0;
    in.m_SelectiveSampleIndex = 0;
    in.m_SegmentOffsetSegmentId = -1;
    in.m_SegmentOffsetMs = 0;

    ResetSharedCarrierDefaults(in);
    in.m_BandwidthPartOffset = 0;
    // Channel and frequency are set separately and have to agree. On the NR raster above 3 GHz a
    // channel step is 15 kHz counted from 600000, so 636686 gives 3000 + 36686 * 0.015 = 3550.29
    // MHz. The distance to point A, 612 steps or 9.18 MHz, is half the width of 51 resource blocks
    // of 360 kHz, the number set in the shared defaults.
    in.m_DLChannel = 636686;
    in.m_ULChannel = 636686;
    in.m_DLFrequencyMHz = 3550.29;
    in.m_ULFrequencyMHz = 3550.29;
    in.m_DLPointAChannel = 636074;
    in.m_ULPointAChannel = 636074;
    in.m_ChannelRange = CHANNEL_RANGE_NONE;
    in.m_ActionDroopCompensation = false;
    in.m_AntPortState = 0;
    in.m_ForceLegacyFreqAdjust = false;
    in.m_ApplyPointAChannel = false;
    in.m_RxFreqAdjustByChannel = true;
    in.m_RxFreqErrCwOffsetKHz = 50.0;
    in.m_RxFreqErrCwDLLevel = -85.0;
    in.m_UplinkActive = true;

    // All ten blocks are reset, used or not, because the record outlives the algorithms: a block
    // left by an earlier one would come back into the current fields at the next switch to its
    // carrier.
    for (int i = 0; i < kCarriers; ++i) {
        ResetCarrierBlock(in.m_CarrierData[i], i == 0);
    }

    in.m_DLCAType = KORA_NR_CA_DLPCC;
    in.m_ULCAType = KORA_NR_UL_CA_ULPCC;
    // Must denote the carrier that the constructor writes into m_AppliedCarrier, otherwise the
    // first attribute would load a stored block over the defaults set above.
    in.m_ActiveCarrier = KORA_NR_CARRIER_PCC;
    in.m_IntraChanSpacing = 250;
    in.m_IntraSccPosition = 0;
    in.m_TxPowerAfterRadioTune = true;
    in.m_QueryUnifiedTxInfo = true;
    in.m_SetNonContLnaOverride = false;
    in.m_Handoff = 0;
    in.m_NSValue = NS_01;
    in.m_CANSValue = 1;
    in.m_DLCwOffset = 2000.0;
    in.m_RxMeasurementOffsetMs = 5;
    in.m_MeasRxLevelLowerDelta = 3.0;
    in.m_MeasRxLevelUpperDelta = 3.0;
    in.m_TddTxMode = 1;
    in.m_ULModulationType = 0;
    in.m_DLModulationType = 0;
    in.m_TxWaveformType = 10;
    in.m_Spare16 = 0;
    in.m_ULPowerMax = 23.0;
    in.m_TddULDLConfig = 0;
    in.m_TddSpecialSubFNPatterns = 0;
    // SetSelfTestMeasurements sets these switches but never clears them, so without this reset a
    // choice made for an earlier algorithm would stay on.
    in.m_SelfTestMeasEvm = false;
    in.m_SelfTestMeasULPower = false;
    in.m_SelfTestMeasAclr = false;
    in.m_SelfTestMeasVswr = false;
    in.m_SelfTestMeasSem = false;
    in.m_SelfTestMeasObw = false;
    in.m_SelfTestMeasSpecFlat = false;
    in.m_SelfTestDeltaULPowerLimit = 2.0;
    in.m_SelfTestDeltaEvmLimit = 3.0;
    in.m_SelfTestDeltaAclrLimit = 3.0;
    in.m_SelfTestDeltaSpecFlatLimit = 1.0;
    in.m_SelfTestDeltaObwLimit = 3.0;
    in.m_ActionCallRelease = false;
    in.m_MeasEstSenMeasCount = 1;
    in.m_MeasEstSenUpperLimit = -92.9;
    in.m_MeasEstSenCtoNLowerLimit = 6.1;
    in.m_MeasEstSenCtoNMaxToMinDelta = 2.0;
    in.m_RFGenEnableWaveform = true;
    // Ending the array at its first character makes the file name empty; the characters behind it
    // stay as they are.
    in.m_RFGenWaveformFile[0] = '\0';
    in.m_ULPowerRefLevel = 30.0;
    in.m_RFAnalyzerTriggerThreshold = -30.0;
    in.m_ULPowerRefHeadroom = 3.0;
    in.m_RFAnalyzerTriggerTimeout = 10.0;
    in.m_DLLevelLowerLimit = -145.0;
    in.m_DLLevelUpperLimit = -10.0;
    in.m_ULLevelLowerLimit = -85.0;
    in.m_ULLevelUpperLimit = 35.0;
    in.m_ULPeakLevelLimit = 40.0;
    in.m_LevelMargin = 5.0;
    in.m_MeasULPower = false;
    in.m_MeasULPowerLevelLimitMax = 23.0;
    in.m_MeasULPowerLevelLimitMin = -40.0;
    in.m_MeasULPowerLowerDelta = 3.0;
    in.m_MeasULPowerUpperDelta = 3.0;
    in.m_MeasTxFreqError = false;
    in.m_MeasTxFreqErrorLowerLimit = -0.1;
    in.m_MeasTxFreqErrorUpperLimit = 0.1;
    in.m_MeasTxEvm = false;
    in.m_MeasTxEvmUpperLimit = 17.5;
    in.m_MeasTxOrigOffset = false;
    in.m_MeasTxOrigOffsetUpperLimit = -24.2;
    in.m_MeasTxSpecFlatness = false;
    in.m_MeasTxSpecFlatnessR1UpperLimit = 4.0;
    in.m_MeasTxSpecFlatnessR2UpperLimit = 8.0;
    in.m_MeasTxSpecFlatnessR12UpperLimit = 5.0;
    in.m_MeasTxSpecFlatnessR21UpperLimit = 7.0;
    in.m_MeasTxIbe = false;
    in.m_MeasTxIbeDetails = false;
    in.m_MeasTxIbeWorstMargLowerLimit = 0.0;
    in.m_MeasTxIbeGenMargLowerLimit = 0.0;
    in.m_MeasTxIbeGenPwrUpperLimit = -17.3;
    in.m_MeasTxIbeIQImgMargLowerLimit = 0.0;
    in.m_MeasTxIbeIQImgPwrUpperLimit = 999.0;
    in.m_MeasTxIbeCarrLeakPwrUpperLimit = -24.2;
    in.m_MeasTxIbeCarrLeakMargLowerLimit = 0.0;
    in.m_MeasSem = false;
    in.m_MeasSemNumAverage = 1;
    in.m_MeasSemDeltaLimit = 0.0;
    in.m_MeasObw = false;
    in.m_MeasAclr = false;
    in.m_MeasTxAclrUtraNeg2LowerLimit = 36.0;
    in.m_MeasTxAclrUtraNeg1LowerLimit = 33.0;
    in.m_MeasTxAclrNrNegLowerLimit = 30.0;
    in.m_MeasTxAclrNrPosLowerLimit = 30.0;
    in.m_MeasTxAclrUtraPos1LowerLimit = 33.0;
    in.m_MeasTxAclrUtraPos2LowerLimit = 36.0;
    in.m_ActionRFGenOff = false;
    in.m_ActionMevRetrigger = false;
    in.m_MeasVswrMagLowerLimit = -40.0;
    in.m_MeasVswrMagUpperLimit = -10.0;
    in.m_MeasVswrReturnLossLowerLimit = 10.0;
    in.m_MeasVswrReturnLossUpperLimit = 40.0;
    in.m_MeasVswrLseUpperLimit = 1000.0;
    in.m_UseRecommendedRadioAllocation = 1;
    in.m_DropRadio = false;
    in.m_DummySegment = false;
    in.m_EquipmentStartMode = 1;
    in.m_InitMode = 1;
}

// The self-test measurement names, the measurement each needs switched on and
// the self-test switch it sets.
struct SelfTestSelection {
    // The switches are pointers to members, so the table can be a compile-time constant and still
    // apply to whichever Inputs record the caller holds.
    const char* name;
    bool KORA_Algorithm_Vantor_SUB6_Inputs::*required;
    bool KORA_Algorithm_Vantor_SUB6_Inputs::*selfTest;
};

// VSWR depends on m_MeasULPower, as POWER does. A name without a row, for instance ACPR or PVT
// from the default list of the base class, is passed over without an error.
constexpr SelfTestSelection kSelfTestSelections[] = {
    {"POWER", &KORA_Algorithm_Vantor_SUB6_Inputs::m_MeasULPower,
     &KORA_Algorithm_Vantor_SUB6_Inputs::m_SelfTestMeasULPower},
    {"EVM", &KORA_Algorithm_Vantor_SUB6_Inputs::m_MeasTxEvm,
     &KORA_Algorithm_Vantor_SUB6_Inputs::m_SelfTestMeasEvm},
    {"ACLR", &KORA_Algorithm_Vantor_SUB6_Inputs::m_MeasAclr,
     &KORA_Algorithm_Vantor_SUB6_Inputs::m_SelfTestMeasAclr},
    {"VSWR", &KORA_Algorithm_Vantor_SUB6_Inputs::m_MeasULPower,
     &KORA_Algorithm_Vantor_SUB6_Inputs::m_SelfTestMeasVswr},
    {"SPECTRAL_FLATNESS", &KORA_Algorithm_Vantor_SUB6_Inputs::m_MeasTxSpecFlatness,
     &KORA_Algorithm_Vantor_SUB6_Inputs::m_SelfTestMeasSpecFlat},
    {"SEM", &KORA_Algorithm_Vantor_SUB6_Inputs::m_MeasSem,
     &KORA_Algorithm_Vantor_SUB6_Inputs::m_SelfTestMeasSem},
    {"OBW", &KORA_Algorithm_Vantor_SUB6_Inputs::m_MeasObw,
     &KORA_Algorithm_Vantor_SUB6_Inputs::m_SelfTestMeasObw},
};

}  // namespace

// The copy itself has internal linkage. This wrapper lets other sources store the current fields
// into a block with the same set of runs.
void kora::algorithm::CopyCurrentToCarrier(KORA_Algorithm_Vantor_SUB6_Inputs& in, KORA_SUB6_CC_Data& block) {
    Copy_CurrentToCarrier(in, block);
}

// ---- KORA_Algorithm_Vantor_RFDAX_SUB6_Base -----------------------------------

KORA_Algorithm_Vantor_RFDAX_SUB6_Base::KORA_Algorithm_Vantor_RFDAX_SUB6_Base(void* session)
    : KORA_Algorithm_Vantor_SUB6_Base(session), m_OutputsEquipment{} {
    const KORA_LogServicesHelper& log = m_LogServicesHelper;
    // The creating and the releasing function given for one key must agree on the type, because
    // the release deletes through a cast from void* and the compiler would not notice a mismatch.
    m_pInputs = GetOrRegister<KORA_Algorithm_Vantor_SUB6_Inputs>(
        m_pSession, kInputsKey, [] { return new KORA_Algorithm_Vantor_SUB6_Inputs(); }, &Release_Inputs_Data,
        log);
    m_pConfig = GetOrRegister<KORA_Algorithm_Vantor_SUB6_Config>(
        m_pSession, kConfigKey, [] { return new KORA_Algorithm_Vantor_SUB6_Config(0); }, &Release_Config_Data,
        log);
    // Unlike the Inputs and the Config, this record is not reset further down, so its contents
    // pass from one algorithm of the session to the next.
    m_pInternals = GetOrRegister<KORA_Algorithm_Vantor_SUB6_Internals>(
        m_pSession, kInternalsKey, [] { return new KORA_Algorithm_Vantor_SUB6_Internals(); },
        &Release_Internals_Data, log);
    m_pCache = GetOrRegister<KORA_Algorithm_Vantor_SUB6_Cache>(
        m_pSession, kCacheKey, [] { return new KORA_Algorithm_Vantor_SUB6_Cache(); }, &Release_Cache_Data,
        log);
    m_pAttributeEngine = GetOrRegister<KORA_AttributeEngine>(
        m_pSession, kAttributeEngineKey,
        [] { return static_cast<KORA_AttributeEngine*>(KORA_AttributeEngine::Create_AttributeEngine()); },
        &KORA_AttributeEngine::Release_AttributeEngine, log);

    // The first RFDAX construction of the session fills the table.
    if (m_pAttributeEngine->IsMapEmpty()) {
        Register_NR_Attributes(m_pAttributeEngine);
    }
    // Without this line a 3 left by an earlier algorithm would make the first attribute load block
    // 0 over the fresh current fields, for instance the DL channel 636074 over 636686, and the
    // value just delivered could be lost with them.
    m_pCache->m_AppliedCarrier = 0;
    std::fill(std::begin(m_pCache->m_CarrierMarks), std::end(m_pCache->m_CarrierMarks), 1);
    // Every construction discards the NR attributes an earlier algorithm of the
    // session received, and makes carrier 0 active again.
    ResetInputs(*m_pInputs);
    *m_pConfig = 0;
    m_pCache->m_Results.push_back(m_OutputsMobile);
    m_pErrorCodeLogger = ErrorCodeLogger::getErrorCodeLogger(m_pSession);
}

// A copy works on the same session records as its source. None of the resets above runs for it,
// and it adds no entry to m_Results.
KORA_Algorithm_Vantor_RFDAX_SUB6_Base::KORA_Algorithm_Vantor_RFDAX_SUB6_Base(
    const KORA_Algorithm_Vantor_RFDAX_SUB6_Base& other) = default;
KORA_Algorithm_Vantor_RFDAX_SUB6_Base& KORA_Algorithm_Vantor_RFDAX_SUB6_Base::operator=(
    const KORA_Algorithm_Vantor_RFDAX_SUB6_Base& other) = default;

// Reads the cache record, which belongs to the session, so the object has to be destroyed before
// the session releases that record.
KORA_Algorithm_Vantor_RFDAX_SUB6_Base::~KORA_Algorithm_Vantor_RFDAX_SUB6_Base() {
    // The whole list goes, every object's entry with it; the algorithms built
    // afterwards add their own entries again.
    m_pCache->m_Results.clear();
    // A selective-sample series must never reach into a destroyed object.
    for (KORA_Algorithm_Vantor_RFDAX_SUB6_Base** kept :
         {&m_pCache->m_SelectiveSampleKept, &m_pCache->m_SelectiveSampleKeptMobile}) {
        // Only a pointer to this very object is cleared; a series kept for another object is left
        // alone.
        if (*kept == this) {
            *kept = nullptr;
        }
    }
}

// A name that a base class takes returns at once, without the carrier copy. Any other name that is
// not null goes on to the copy, even one the engine does not know, and the result then tells only
// whether the engine knew it.
bool KORA_Algorithm_Vantor_RFDAX_SUB6_Base::AddAttribute(const char* name, const char* value) {
    if (KORA_Algorithm_Vantor_SUB6_Base::AddAttribute(name, value)) {
        return true;
    }
    if (name == nullptr) {
        return false;
    }
    // A refused value throws here, before the carrier copy.
    const bool known = m_pAttributeEngine->InputValueToVariable(name, value, m_pInputs);

    KORA_Algorithm_Vantor_SUB6_Inputs& in = *m_pInputs;
    // Read after the engine has written the value, since the attribute may be the one that changes
    // the active carrier.
    const std::int32_t active = in.m_ActiveCarrier;
    // The value has already been written at this point and m_AppliedCarrier stays as it was. If
    // the same carrier becomes active again, its block receives the fields changed in between; if
    // another one does, its stored block replaces them.
    if (!IsCarrier(active)) {
        m_LogServicesHelper.Error(0, "Invalid NR active carrier (%d): the carrier fields are not copied",
                                  static_cast<int>(active));
        return known;
    }
    // The carrier being left needs no saving, as its block was brought up to date after its last
    // attribute. Going from carrier 0 to 1, the current fields take block 1, m_AppliedCarrier
    // becomes 1, and the copy below writes the same values back together with the current sub-band
    // fields, which were not loaded.
    if (m_pCache->m_AppliedCarrier != active) {
        // The attribute switched the carrier: show the stored block.
        Copy_CarrierToCurrent(in, in.m_CarrierData[active]);
        m_pCache->m_AppliedCarrier = active;
    }
    Copy_CurrentToCarrier(in, in.m_CarrierData[active]);
    // Carrier 0 can lend its band to another carrier but never borrows one itself.
    if (active > 0) {
        Resolve_AssociatedCarrier();
    }
    return known;
}

// Gives the active carrier the band, channel range and duplex mode of the carrier it is associated
// with. The flag and the number are read from the block, so the copy into the block has to come
// first. With carrier 1 active, the flag set and the number 0, block 1 and the current fields end
// up with the band of block 0, and a band delivered for carrier 1 itself does not last.
void KORA_Algorithm_Vantor_RFDAX_SUB6_Base::Resolve_AssociatedCarrier() {
    KORA_Algorithm_Vantor_SUB6_Inputs& in = *m_pInputs;
    KORA_SUB6_CC_Data& block = in.m_CarrierData[in.m_ActiveCarrier];
    if (!block.m_IntraAssocCarrierSet) {
        return;
    }
    const int associated = block.m_IntraAssocCarrier;
    if (!IsCarrier(associated)) {
        m_LogServicesHelper.Error(0,
                                  "Invalid NR intra-band associated carrier (%d) of carrier %d: not applied",
                                  associated, static_cast<int>(in.m_ActiveCarrier));
        return;
    }
    // The lender is only read, as it stands at this moment. A carrier associated with itself
    // simply gets its own values back.
    const KORA_SUB6_CC_Data& lender = in.m_CarrierData[associated];
    block.m_Band = lender.m_Band;
    block.m_ChannelRange = lender.m_ChannelRange;
    block.m_DuplexMode = lender.m_DuplexMode;
    // The channels are not borrowed: after AddAttribute these two lines write back what the block
    // has just received from the current fields.
    in.m_DLChannel = block.m_DLChannel;
    in.m_ULChannel = block.m_ULChannel;
    in.m_Band = block.m_Band;
    in.m_DuplexMode = block.m_DuplexMode;
    // The current flag stays set: every later attribute copies it back into the
    // block and the association is applied again.
    block.m_IntraAssocCarrierSet = false;
}

void KORA_Algorithm_Vantor_RFDAX_SUB6_Base::GetNrCAType(KORA_Algorithm_Vantor_SUB6_Inputs*,
                                                        KORA_Algorithm_Vantor_SUB6_Cache*) {}

// Changes neither m_ActiveCarrier nor m_AppliedCarrier. A later attribute that does not switch the
// carrier therefore stores the loaded fields into the block of the carrier that is still active.
void KORA_Algorithm_Vantor_RFDAX_SUB6_Base::SetGenericCarrierData(KORA_Algorithm_Vantor_SUB6_Inputs* inputs,
                                                                  KORA_SUB6_CC_Data* block) {
    if (inputs == nullptr || block == nullptr) {
        return;
    }
    Copy_CarrierToCurrent(*inputs, *block);
}

// Joins the self-test names of the base inputs with the measurement switches, so it has to run
// after the attributes for both. With m_MeasTxEvm on, m_MeasSem off and the names EVM and SEM,
// only m_SelfTestMeasEvm becomes true. A name given twice changes nothing more.
void KORA_Algorithm_Vantor_RFDAX_SUB6_Base::SetSelfTestMeasurements() {
    KORA_Algorithm_Vantor_SUB6_Inputs& in = *m_pInputs;
    for (const std::string& name : m_pInputsBase->m_TxSelfTestMeasurements) {
        for (const SelfTestSelection& selection : kSelfTestSelections) {
            // The whole text is compared and case counts, so "evm" finds no row.
            if (name == selection.name) {
                if (in.*selection.required) {
                    in.*selection.selfTest = true;
                }
                break;
            }
        }
    }
}

// The pointer leads into this object's own array, not into a session record, and is valid only as
// long as the object. Callers must test it for null; the name in operation serves only the error
// message.
KORA_Algorithm_Vantor_SUB6_Outputs_Mobile* KORA_Algorithm_Vantor_RFDAX_SUB6_Base::ActiveMobileRecord(
    const char* operation) {
    const std::int32_t active = m_pInputs->m_ActiveCarrier;
    if (!IsCarrier(active)) {
        m_LogServicesHelper.Error(0, "%s: invalid NR active carrier (%d); nothing recorded", operation,
                                  static_cast<int>(active));
        return nullptr;
    }
    return &m_OutputsMobile[active];
}

void KORA_Algorithm_Vantor_RFDAX_SUB6_Base::AddCmdExeTime(double timeMs, KORA_FTM_RFT_CMD_TYPE command,
                                                          KORA_SEGMENT_TYPE segment) {
    // Negated on purpose: a comparison with NaN is false, so a test for timeMs <= 0.0 would let
    // NaN through and turn the running total into NaN for good.
    if (!(timeMs > 0.0)) {
        return;  // 0, negative or not a number
    }
    if (KORA_Algorithm_Vantor_SUB6_Outputs_Mobile* record = ActiveMobileRecord("AddCmdExeTime")) {
        // List and total change together: times of 1.5 and 2.0 give two entries and add 3.5 to the
        // total.
        record->m_CmdExeTimes.push_back(KORA_Command_Execution_Time_Type{command, timeMs, segment});
        record->m_TotalCmdExeTime += timeMs;
    }
}

void KORA_Algorithm_Vantor_RFDAX_SUB6_Base::AddEstSenEachRun(int, double, double, double) {}

void KORA_Algorithm_Vantor_RFDAX_SUB6_Base::AddNoToneSpurInfo(int rxChain, int run, std::uint16_t count,
                                                              const double* frequenciesHz,
                                                              const double* levels) {
    // The chain number indexes m_NoToneSpurs further down. The argument checks all come before the
    // first push_back, so a refused call leaves the record untouched.
    if (rxChain < 0 || rxChain > 3) {
        m_LogServicesHelper.Error(0, "Illegal iRxChain [%d] at [%s]: no spur recorded", rxChain,
                                  "KORA_Algorithm_Vantor_RFDAX_SUB6_Base::AddNoToneSpurInfo");
        return;
    }
    // Null arrays are accepted while count is 0, since the loop then does not run.
    if (count > 0 && (frequenciesHz == nullptr || levels == nullptr)) {
        m_LogServicesHelper.Error(
            0, "%u spurs of Rx%d without their frequencies or levels at [%s]: none recorded",
            static_cast<unsigned>(count), rxChain,
            "KORA_Algorithm_Vantor_RFDAX_SUB6_Base::AddNoToneSpurInfo");
        return;
    }
    KORA_Algorithm_Vantor_SUB6_Outputs_Mobile* record = ActiveMobileRecord("AddNoToneSpurInfo");
    if (record == nullptr) {
        return;
    }
    std::vector<KORA_NoTone_Spur_Type>& spurs = record->m_RxResults.m_NoToneSpurs[rxChain];
    for (std::uint16_t i = 0; i < count; ++i) {
        // Spurs are numbered from 1 within each call, frequencies go from Hz to MHz and levels are
        // divided by 100: a first spur of 3550290000 Hz with level -9550 is stored as number 1,
        // 3550.29 and -95.5. Entries of earlier calls stay in front of the new ones.
        spurs.push_back(KORA_NoTone_Spur_Type{run, i + 1, frequenciesHz[i] / 1000000.0, levels[i] / 100.0});
    }
    if (count != 0) {
        m_LogServicesHelper.Log(
            "RFDAX NR5G Measure EQP: Active CC = %d, Rx%d No_tone sensitivity spur number= %d ",
            static_cast<int>(m_pInputs->m_ActiveCarrier), rxChain, static_cast<int>(count));
    }
}

// Deleting through the real type runs the record's destructor, which a delete of the void* would
// not do. The same holds for the three functions that follow.
void KORA_Algorithm_Vantor_RFDAX_SUB6_Base::Release_Inputs_Data(void* record) {
    delete static_cast<KORA_Algorithm_Vantor_SUB6_Inputs*>(record);
}

void KORA_Algorithm_Vantor_RFDAX_SUB6_Base::Release_Config_Data(void* record) {
    delete static_cast<KORA_Algorithm_Vantor_SUB6_Config*>(record);
}

void KORA_Algorithm_Vantor_RFDAX_SUB6_Base::Release_Internals_Data(void* record) {
    delete static_cast<KORA_Algorithm_Vantor_SUB6_Internals*>(record);
}

void KORA_Algorithm_Vantor_RFDAX_SUB6_Base::Release_Cache_Data(void* record) {
    delete static_cast<KORA_Algorithm_Vantor_SUB6_Cache*>(record);
}

// ---- The phase classes ------------------------------------------------------

#define KORA_RFDAX_PHASE_CLASS(Phase)                                                                 \
    KORA_Algorithm_Vantor_RFDAX_SUB6_##Phase::KORA_Algorithm_Vantor_RFDAX_SUB6_##Phase(void* session) \
        : KORA_Algorithm_Vantor_RFDAX_SUB6_Base(session) {}                                           \
    KORA_Algorithm_Vantor_RFDAX_SUB6_##Phase::KORA_Algorithm_Vantor_RFDAX_SUB6_##Phase(               \
        const KORA_Algorithm_Vantor_RFDAX_SUB6_##Phase& other) = default;                             \
    KORA_Algorithm_Vantor_RFDAX_SUB6_##Phase& KORA_Algorithm_Vantor_RFDAX_SUB6_##Phase::operator=(    \
        const KORA_Algorithm_Vantor_RFDAX_SUB6_##Phase& other) = default;                             \
    KORA_Algorithm_Vantor_RFDAX_SUB6_##Phase::~KORA_Algorithm_Vantor_RFDAX_SUB6_##Phase() = default;

// Each phase class passes its session on to the RFDAX base constructor, so building any phase
// object resets the shared Inputs: if Init and Start have received their attributes and Measure is
// built after that, those values are gone.
KORA_RFDAX_PHASE_CLASS(Init)
KORA_RFDAX_PHASE_CLASS(Start)
KORA_RFDAX_PHASE_CLASS(Measure)
KORA_RFDAX_PHASE_CLASS(Stop)

#undef KORA_RFDAX_PHASE_CLASS
