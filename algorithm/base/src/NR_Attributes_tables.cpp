// The 169 NR attributes of the session's attribute engine: name, converter and
// the field of the Inputs record it fills (with its size, so the host's
// converters check the width they write), in the order they are registered.
// A row with a host converter fills the field that the attribute sets with the
// converter of that field's type; the own parsers are in NR_AttributeParsers.

#include <bit>
#include <cstddef>
#include <iterator>

#include "KORA_Algorithm_Vantor_RFDAX_SUB6_Base.h"
#include "KORA_StringHelper.h"
#include "NR_AttributeParsers.h"

namespace {

using Inputs = KORA_Algorithm_Vantor_SUB6_Inputs;
using SH = KORA_StringHelper;
namespace P = kora::algorithm;

// One attribute as plain data: the name it is set by, the converter that turns its text into a
// value, and where in the Inputs record that value goes. The place is held as a byte offset and
// not as a pointer, so one constant table serves whichever record the engine works on. Rows are
// filled by position, so the order of the members matters: offset and size have the same type, and
// swapping them here would still compile while giving each row a wrong place and width.
struct NR_AttributeRow {
    // Points to a string literal in the table, so the text lives as long as the library is loaded
    // and nobody frees it. The spelling is the key under which the row is registered, including
    // odd forms such as the underscores around _SUB6_SELECTIVE_SAMPLE_INDEX_ and the mixed case of
    // NR_TDD_Special_SubFNPatterns.
    const char* name;
    // Either a host converter from KORA_StringHelper or one of the parsers in kora::algorithm;
    // both have the same form, so the engine needs no distinction between them. The compiler does
    // not compare the converter with the type of the field. Size alone cannot tell signed from
    // unsigned either: the two bytes 0xFFFF are -1 to a short and 65535 to an unsigned short, so
    // the converter has to be chosen from the field's declaration.
    KORA_AttributeConverter converter;
    // Counted in bytes from the start of Inputs, so it has a meaning only together with a record
    // of exactly that type.
    std::size_t offset;
    // Width in bytes of the target, normally the sizeof of the member or array element.
    // NR_CA_NS_VALUE gives 1 on purpose, although its field is wider, to match the single byte its
    // converter writes.
    std::size_t size;
    // Used by a converter that fills two fields from one value; NR_OVERRIDE_LNA_STATE is the one
    // row that sets it. The default is a named marker and not 0, because 0 is a real offset, that
    // of the first member of a record.
    std::size_t secondOffset = KORA_AttributeEngine::NO_SECOND_FIELD;
    // Stays 0 when there is no second field. It is set together with secondOffset, since a second
    // FIELD in a row supplies both numbers at once.
    std::size_t secondSize = 0;
};

// "NR_CA_NS_VALUE" writes the low byte of the 32-bit m_CANSValue, which is its
// first byte only on a little-endian machine.
static_assert(std::endian::native == std::endian::little, "the low byte of a 32-bit field is its first byte");

// Expands to two initialisers, the offset and then the size, in the order NR_AttributeRow declares
// them. Taking both from one member name keeps them in step: if the member moves or changes its
// type in Inputs, the row follows at the next build, and a renamed member stops the build. Written
// twice in a row, as for NR_OVERRIDE_LNA_STATE, it fills the first and the second pair. The macro
// is undefined after the table, so it cannot leak into later code.
#define FIELD(member) offsetof(Inputs, member), sizeof(Inputs::member)
// Element i of a four-chain array.
#define CHAIN(member, i) offsetof(Inputs, member) + (i) * sizeof(Inputs::member[0]), sizeof(Inputs::member[0])

// Several names may lead to one field: NR_CA_TYPE and NR_NUM_DL_CARRIERS both target m_DLCAType,
// and NR_SELECTED_RX_CHAIN_LIST and NR_MEAS_RX_CHAIN share parser and field. The CHAIN rows
// address single elements: with 2-byte elements, NR_RX3_DEVICE lies 3 * 2 = 6 bytes past the start
// of m_RxDevice. The index is not checked against the array, so it must stay within 0 to 3.
// NR_CA_NS_VALUE changes one byte and leaves the other three: a field holding 0x0105 (261) becomes
// 0x0107 (263) when 7 is written.
const NR_AttributeRow kRows[] = {
    {"NR_PATH_LABEL", P::Parse_PathLabel, FIELD(m_PathLabel)},
    {"NR_PATH_NUM_FL", SH::AtoI_ulong, FIELD(m_PathNumFL)},
    {"NR_PATH_NUM_RL", SH::AtoI_ulong, FIELD(m_PathNumRL)},
    {"NR_BAND", P::Parse_Band, FIELD(m_Band)},
    {"NR_POINT_A_CHANNEL", SH::AtoI_ulong, FIELD(m_PointAChannel)},
    {"NR_BANDWIDTH_PART_OFFSET", SH::AtoI_ulong, FIELD(m_BandwidthPartOffset)},
    {"NR_RB_ALLOCATION", P::Parse_RBAllocation, FIELD(m_RBAllocation)},
    {"NR_OFDM_TYPE", P::Parse_OfdmType, FIELD(m_OfdmType)},
    {"NR_UL_POWER_CLASS_OVERRIDE", P::Parse_ULPowerClassOverride, FIELD(m_ULPowerClassOverride)},
    {"NR_HANDOFF", SH::AtoI_ushort, FIELD(m_Handoff)},
    {"NR_NS_VALUE", P::Parse_NSValue, FIELD(m_NSValue)},
    {"NR_CA_NS_VALUE", SH::AtoI_uchar, offsetof(Inputs, m_CANSValue), 1},
    {"NR_DL_CW_OFFSET", SH::AtoF_double, FIELD(m_DLCwOffset)},
    {"NR_OPT_CHANNEL", P::Parse_OptChannel, FIELD(m_ChannelRange)},
    {"NR_SUB_BAND_ID", P::Parse_SubBandId, FIELD(m_SubBandId)},
    {"NR_SUB_BAND_UL_CHANNEL_RANGE", P::Parse_SubBandULChannelRange, FIELD(m_SubBandULChannelRangeSet)},
    {"NR_SEGMENT_DURATION_MS", SH::AtoI_ulong, FIELD(m_SegmentDurationMs)},
    {"NR_SEGMENT_TIMING_PAD_BEGIN_MS", SH::AtoI_ulong, FIELD(m_SegmentTimingPadBeginMs)},
    {"NR_SEGMENT_TIMING_PAD_END_MS", SH::AtoI_ulong, FIELD(m_SegmentTimingPadEndMs)},
    {"SUB6_SELECTIVE_SAMPLE_COUNT", SH::AtoI_ulong, FIELD(m_SelectiveSampleCount)},
    {"_SUB6_SELECTIVE_SAMPLE_INDEX_", SH::AtoI_ulong, FIELD(m_SelectiveSampleIndex)},
    {"NR_SEGMENT_OFFSET_SEGMENT_ID", SH::AtoI_int, FIELD(m_SegmentOffsetSegmentId)},
    {"NR_SEGMENT_OFFSET_MS", SH::AtoI_ulong, FIELD(m_SegmentOffsetMs)},
    {"NR_CH_BANDWIDTH", P::Parse_ChannelBandwidth, FIELD(m_Bandwidth)},
    {"NR_SUB_CARRIER_SPACING", P::Parse_SubCarrierSpacing, FIELD(m_SubCarrierSpacing)},
    {"NR_TDD_UL_DL_CONFIG", SH::AtoI_uchar, FIELD(m_TddULDLConfig)},
    {"NR_TDD_TX_MODE", SH::AtoI_uchar, FIELD(m_TddTxMode)},
    {"NR_UL_MODULATION_TYPE", P::Parse_ULModulationType, FIELD(m_ULModulationType)},
    {"NR_DL_MODULATION_TYPE", P::Parse_DLModulationType, FIELD(m_DLModulationType)},
    {"NR_TX_WAVEFORM_TYPE", P::Parse_TxWaveformType, FIELD(m_TxWaveformType)},
    {"NR_UL_POWER", SH::AtoF_double, FIELD(m_ULPower)},
    {"NR_UL_POWER_MAX", SH::AtoF_double, FIELD(m_ULPowerMax)},
    {"NR_UL_RB_START", SH::AtoI_ushort, FIELD(m_ULRBStart)},
    {"NR_UL_RB_NUMBER_OF", SH::AtoI_ushort, FIELD(m_ULRBNumberOf)},
    {"NR_UL_MCS_OVERRIDE", SH::AtoI_ushort, FIELD(m_ULMcsOverride)},
    {"NR_UL_MODULATION_CODING_SCHEME", SH::AtoI_uchar, FIELD(m_ULModulationCodingScheme)},
    {"NR_TDD_Special_SubFNPatterns", SH::AtoI_uchar, FIELD(m_TddSpecialSubFNPatterns)},
    {"NR_TX_DUTY_CYCLE", P::Parse_TxDutyCycle, FIELD(m_TxDutyCycleContinuous)},
    {"NR_CA_TYPE", P::Parse_CAType, FIELD(m_DLCAType)},
    {"NR_NUM_DL_CARRIERS", P::Parse_NumDLCarriers, FIELD(m_DLCAType)},
    {"NR_NUM_UL_CARRIERS", P::Parse_NumULCarriers, FIELD(m_ULCAType)},
    {"NR_CARRIER", P::Parse_Carrier, FIELD(m_ActiveCarrier)},
    {"NR_INTRA_CHAN_SPACING", SH::AtoI_ushort, FIELD(m_IntraChanSpacing)},
    {"NR_INTRA_SCC_POSITION", P::Parse_IntraSccPosition, FIELD(m_IntraSccPosition)},
    {"NR_UPLINK_ACTIVE", SH::AtoBoolean, FIELD(m_UplinkActive)},
    {"NR_INTRA_CONT", SH::AtoBoolean, FIELD(m_IntraContiguous)},
    {"NR_INTRA_ASSOC_CARRIER", P::Parse_IntraAssocCarrier, FIELD(m_IntraAssocCarrier)},
    {"NR_SELF_TEST_MEAS_UL_POWER", SH::AtoBoolean, FIELD(m_SelfTestMeasULPower)},
    {"NR_SELF_TEST_MEAS_ACLR", SH::AtoBoolean, FIELD(m_SelfTestMeasAclr)},
    {"NR_SELF_TEST_MEAS_EVM", SH::AtoBoolean, FIELD(m_SelfTestMeasEvm)},
    {"NR_SELF_TEST_MEAS_VSWR", SH::AtoBoolean, FIELD(m_SelfTestMeasVswr)},
    {"NR_SELF_TEST_MEAS_SPECFLAT", SH::AtoBoolean, FIELD(m_SelfTestMeasSpecFlat)},
    {"NR_SELF_TEST_MEAS_SEM", SH::AtoBoolean, FIELD(m_SelfTestMeasSem)},
    {"NR_SELF_TEST_MEAS_OBW", SH::AtoBoolean, FIELD(m_SelfTestMeasObw)},
    {"NR_SELF_TEST_DELTA_UL_POWER_LIMIT", SH::AtoF_double, FIELD(m_SelfTestDeltaULPowerLimit)},
    {"NR_SELF_TEST_DELTA_EVM_LIMIT", SH::AtoF_double, FIELD(m_SelfTestDeltaEvmLimit)},
    {"NR_SELF_TEST_DELTA_ACLR_LIMIT", SH::AtoF_double, FIELD(m_SelfTestDeltaAclrLimit)},
    {"NR_SELF_TEST_DELTA_SPECFLAT_LIMIT", SH::AtoF_double, FIELD(m_SelfTestDeltaSpecFlatLimit)},
    {"NR_SELF_TEST_DELTA_OBW_LIMIT", SH::AtoF_double, FIELD(m_SelfTestDeltaObwLimit)},
    {"NR_TUNE_RX_CHAIN_LIST", P::Parse_TuneRxChainList, FIELD(m_TuneRxChainMask)},
    {"NR_TUNE_NUM_RX_CHAIN", P::Parse_TuneNumRxChain, FIELD(m_TuneRxChainMask)},
    {"NR_SELECTED_RX_CHAIN_LIST", P::Parse_SelectedRxChainList, FIELD(m_SelectedRxChainMask)},
    {"NR_MEAS_RX_CHAIN", P::Parse_SelectedRxChainList, FIELD(m_SelectedRxChainMask)},
    {"NR_RX_MEASUREMENT_OFFSET_MS", SH::AtoI_ushort, FIELD(m_RxMeasurementOffsetMs)},
    {"NR_ACTION_DROOP_COMPENSATION", SH::AtoBoolean, FIELD(m_ActionDroopCompensation)},
    {"NR_MEAS_RX_LEVEL", SH::AtoBoolean, FIELD(m_MeasRxLevel)},
    {"NR_MEAS_RX_LEVEL_LOWER_DELTA", SH::AtoF_double, FIELD(m_MeasRxLevelLowerDelta)},
    {"NR_MEAS_RX_LEVEL_UPPER_DELTA", SH::AtoF_double, FIELD(m_MeasRxLevelUpperDelta)},
    {"NR_ANT_PORT_STATE", SH::AtoI_uchar, FIELD(m_AntPortState)},
    {"NR_FORCE_LEGACY_FREQ_ADJUST", SH::AtoBoolean, FIELD(m_ForceLegacyFreqAdjust)},
    {"NR_APPLY_POINTA_CHANNEL", SH::AtoBoolean, FIELD(m_ApplyPointAChannel)},
    {"NR_RX_FREQ_ADJUST_BY_CHANNEL", SH::AtoBoolean, FIELD(m_RxFreqAdjustByChannel)},
    {"NR_RX_FREQ_ERR_CW_OFFSET_KHZ", SH::AtoF_double, FIELD(m_RxFreqErrCwOffsetKHz)},
    {"NR_RX_FREQ_ERR_CW_DL_LEVEL", SH::AtoF_double, FIELD(m_RxFreqErrCwDLLevel)},
    {"NR_ACTION_CALL_RELEASE", SH::AtoBoolean, FIELD(m_ActionCallRelease)},
    {"NR_OVERRIDE_LNA_STATE", SH::AtoI_ushort_pair, FIELD(m_OverrideLnaState), FIELD(m_LnaState)},
    {"NR_SET_NON_CONT_LNA_OVERRIDE", SH::AtoBoolean, FIELD(m_SetNonContLnaOverride)},
    {"NR_TX_POWER_AFTER_RADIO_TUNE", SH::AtoBoolean, FIELD(m_TxPowerAfterRadioTune)},
    {"NR_QUERY_UNIFIED_TX_INFO", SH::AtoBoolean, FIELD(m_QueryUnifiedTxInfo)},
    {"NR_DOWNLINK_ONLY", SH::AtoBoolean, FIELD(m_DownlinkOnly)},
    {"NR_RF_GEN_ENABLE_WAVEFORM", SH::AtoBoolean, FIELD(m_RFGenEnableWaveform)},
    {"NR_RF_GEN_WAVEFORM_FILE", P::Parse_WaveformFile, FIELD(m_RFGenWaveformFile)},
    {"NR_DL_POWER", SH::AtoF_double, FIELD(m_DLPower)},
    {"NR_UL_POWER_REF_LEVEL", SH::AtoF_double, FIELD(m_ULPowerRefLevel)},
    {"NR_RF_ANALYZER_TRIGGER_THRESHOLD", SH::AtoF_double, FIELD(m_RFAnalyzerTriggerThreshold)},
    {"NR_UL_POWER_REF_HEADROOM", SH::AtoF_double, FIELD(m_ULPowerRefHeadroom)},
    {"NR_RF_ANALYZER_TRIGGER_TIMEOUT", SH::AtoF_double, FIELD(m_RFAnalyzerTriggerTimeout)},
    {"NR_MEAS_UL_POWER", SH::AtoBoolean, FIELD(m_MeasULPower)},
    {"NR_MEAS_UL_POWER_LEVEL_LIMIT_MAX", SH::AtoF_double, FIELD(m_MeasULPowerLevelLimitMax)},
    {"NR_MEAS_UL_POWER_LEVEL_LIMIT_MIN", SH::AtoF_double, FIELD(m_MeasULPowerLevelLimitMin)},
    {"NR_MEAS_UL_POWER_LOWER_DELTA", SH::AtoF_double, FIELD(m_MeasULPowerLowerDelta)},
    {"NR_MEAS_UL_POWER_UPPER_DELTA", SH::AtoF_double, FIELD(m_MeasULPowerUpperDelta)},
    {"NR_MEAS_TX_FREQERROR", SH::AtoBoolean, FIELD(m_MeasTxFreqError)},
    {"NR_MEAS_TX_FREQERROR_LOWER_LIMIT", SH::AtoF_double, FIELD(m_MeasTxFreqErrorLowerLimit)},
    {"NR_MEAS_TX_FREQERROR_UPPER_LIMIT", SH::AtoF_double, FIELD(m_MeasTxFreqErrorUpperLimit)},
    {"NR_MEAS_TX_EVM", SH::AtoBoolean, FIELD(m_MeasTxEvm)},
    {"NR_MEAS_TX_EVM_UPPER_LIMIT", SH::AtoF_double, FIELD(m_MeasTxEvmUpperLimit)},
    {"NR_MEAS_TX_ORIGOFFSET", SH::AtoBoolean, FIELD(m_MeasTxOrigOffset)},
    {"NR_MEAS_TX_ORIGOFFSET_UPPER_LIMIT", SH::AtoF_double, FIELD(m_MeasTxOrigOffsetUpperLimit)},
    {"NR_MEAS_TX_SPECFLATNESS", SH::AtoBoolean, FIELD(m_MeasTxSpecFlatness)},
    {"NR_MEAS_TX_SPECFLATNESS_R1_UPPER_LIMIT", SH::AtoF_double, FIELD(m_MeasTxSpecFlatnessR1UpperLimit)},
    {"NR_MEAS_TX_SPECFLATNESS_R2_UPPER_LIMIT", SH::AtoF_double, FIELD(m_MeasTxSpecFlatnessR2UpperLimit)},
    {"NR_MEAS_TX_SPECFLATNESS_R12_UPPER_LIMIT", SH::AtoF_double, FIELD(m_MeasTxSpecFlatnessR12UpperLimit)},
    {"NR_MEAS_TX_SPECFLATNESS_R21_UPPER_LIMIT", SH::AtoF_double, FIELD(m_MeasTxSpecFlatnessR21UpperLimit)},
    {"NR_MEAS_TX_IBE", SH::AtoBoolean, FIELD(m_MeasTxIbe)},
    {"NR_MEAS_TX_IBE_WORST_MARG_LOWER_LIMIT", SH::AtoF_double, FIELD(m_MeasTxIbeWorstMargLowerLimit)},
    {"NR_MEAS_TX_IBE_GEN_MARG_LOWER_LIMIT", SH::AtoF_double, FIELD(m_MeasTxIbeGenMargLowerLimit)},
    {"NR_MEAS_TX_IBE_GEN_PWR_UPPER_LIMIT", SH::AtoF_double, FIELD(m_MeasTxIbeGenPwrUpperLimit)},
    {"NR_MEAS_TX_IBE_IQIMG_MARG_LOWER_LIMIT", SH::AtoF_double, FIELD(m_MeasTxIbeIQImgMargLowerLimit)},
    {"NR_MEAS_TX_IBE_IQIMG_PWR_UPPER_LIMIT", SH::AtoF_double, FIELD(m_MeasTxIbeIQImgPwrUpperLimit)},
    {"NR_MEAS_TX_IBE_CARRLEAK_PWR_UPPER_LIMIT", SH::AtoF_double, FIELD(m_MeasTxIbeCarrLeakPwrUpperLimit)},
    {"NR_MEAS_SEM", SH::AtoBoolean, FIELD(m_MeasSem)},
    {"NR_MEAS_SEM_NUM_AVERAGE", SH::AtoI_ushort, FIELD(m_MeasSemNumAverage)},
    {"NR_MEAS_SEM_DELTA_LIMIT", SH::AtoF_double, FIELD(m_MeasSemDeltaLimit)},
    {"NR_MEAS_OBW", SH::AtoBoolean, FIELD(m_MeasObw)},
    {"NR_MEAS_OBW_UPPER_LIMIT", SH::AtoF_double, FIELD(m_MeasObwUpperLimit)},
    {"NR_MEAS_ACLR", SH::AtoBoolean, FIELD(m_MeasAclr)},
    {"NR_MEAS_TX_ACLR_UTRA_OFFSET_NEG2_LOWER_LIMIT", SH::AtoF_double, FIELD(m_MeasTxAclrUtraNeg2LowerLimit)},
    {"NR_MEAS_TX_ACLR_UTRA_OFFSET_NEG1_LOWER_LIMIT", SH::AtoF_double, FIELD(m_MeasTxAclrUtraNeg1LowerLimit)},
    {"NR_MEAS_TX_ACLR_NR_OFFSET_NEG_LOWER_LIMIT", SH::AtoF_double, FIELD(m_MeasTxAclrNrNegLowerLimit)},
    {"NR_MEAS_TX_ACLR_NR_OFFSET_POS_LOWER_LIMIT", SH::AtoF_double, FIELD(m_MeasTxAclrNrPosLowerLimit)},
    {"NR_MEAS_TX_ACLR_UTRA_OFFSET_POS1_LOWER_LIMIT", SH::AtoF_double, FIELD(m_MeasTxAclrUtraPos1LowerLimit)},
    {"NR_MEAS_TX_ACLR_UTRA_OFFSET_POS2_LOWER_LIMIT", SH::AtoF_double, FIELD(m_MeasTxAclrUtraPos2LowerLimit)},
    {"NR_ACTION_RF_GEN_OFF", SH::AtoBoolean, FIELD(m_ActionRFGenOff)},
    {"NR_ACTION_MEV_RETRIGGER", SH::AtoBoolean, FIELD(m_ActionMevRetrigger)},
    {"NR_MEAS_VSWR_MAG_LOWER_LIMIT", SH::AtoF_double, FIELD(m_MeasVswrMagLowerLimit)},
    {"NR_MEAS_VSWR_MAG_UPPER_LIMIT", SH::AtoF_double, FIELD(m_MeasVswrMagUpperLimit)},
    {"NR_MEAS_VSWR_RETURN_LOSS_LOWER_LIMIT", SH::AtoF_double, FIELD(m_MeasVswrReturnLossLowerLimit)},
    {"NR_MEAS_VSWR_RETURN_LOSS_UPPER_LIMIT", SH::AtoF_double, FIELD(m_MeasVswrReturnLossUpperLimit)},
    {"NR_MEAS_VSWR_LSE_UPPER_LIMIT", SH::AtoF_double, FIELD(m_MeasVswrLseUpperLimit)},
    {"NR_MEAS_EST_SEN", SH::AtoBoolean, FIELD(m_MeasEstSen)},
    {"NR_MEAS_EST_SEN_MEAS_COUNT", SH::AtoI_uchar, FIELD(m_MeasEstSenMeasCount)},
    {"NR_MEAS_EST_SEN_UPPERLIMIT", SH::AtoF_double, FIELD(m_MeasEstSenUpperLimit)},
    {"NR_MEAS_EST_SEN_CTON_LOWERLIMIT", SH::AtoF_double, FIELD(m_MeasEstSenCtoNLowerLimit)},
    {"NR_MEAS_EST_SEN_CTON_MAXTOMIN_DELTA", SH::AtoF_double, FIELD(m_MeasEstSenCtoNMaxToMinDelta)},
    {"NR_USE_RECOMMENDED_RADIO_ALLOCATION", SH::AtoI_uchar, FIELD(m_UseRecommendedRadioAllocation)},
    {"NR_RX0_DEVICE", SH::AtoI_short, CHAIN(m_RxDevice, 0)},
    {"NR_RX0_SIGNAL_PATH", SH::AtoI_short, CHAIN(m_RxSignalPath, 0)},
    {"NR_RX0_ANTENNA_PATH", SH::AtoI_short, CHAIN(m_RxAntennaPath, 0)},
    {"NR_RX0_PLL_ID", SH::AtoI_short, CHAIN(m_RxPllId, 0)},
    {"NR_RX0_ANTENNA_NUMBER", SH::AtoI_short, CHAIN(m_RxAntennaNumber, 0)},
    {"NR_RX1_DEVICE", SH::AtoI_short, CHAIN(m_RxDevice, 1)},
    {"NR_RX1_SIGNAL_PATH", SH::AtoI_short, CHAIN(m_RxSignalPath, 1)},
    {"NR_RX1_ANTENNA_PATH", SH::AtoI_short, CHAIN(m_RxAntennaPath, 1)},
    {"NR_RX1_PLL_ID", SH::AtoI_short, CHAIN(m_RxPllId, 1)},
    {"NR_RX1_ANTENNA_NUMBER", SH::AtoI_short, CHAIN(m_RxAntennaNumber, 1)},
    {"NR_RX2_DEVICE", SH::AtoI_short, CHAIN(m_RxDevice, 2)},
    {"NR_RX2_SIGNAL_PATH", SH::AtoI_short, CHAIN(m_RxSignalPath, 2)},
    {"NR_RX2_ANTENNA_PATH", SH::AtoI_short, CHAIN(m_RxAntennaPath, 2)},
    {"NR_RX2_PLL_ID", SH::AtoI_short, CHAIN(m_RxPllId, 2)},
    {"NR_RX2_ANTENNA_NUMBER", SH::AtoI_short, CHAIN(m_RxAntennaNumber, 2)},
    {"NR_RX3_DEVICE", SH::AtoI_short, CHAIN(m_RxDevice, 3)},
    {"NR_RX3_SIGNAL_PATH", SH::AtoI_short, CHAIN(m_RxSignalPath, 3)},
    {"NR_RX3_ANTENNA_PATH", SH::AtoI_short, CHAIN(m_RxAntennaPath, 3)},
    {"NR_RX3_PLL_ID", SH::AtoI_short, CHAIN(m_RxPllId, 3)},
    {"NR_RX3_ANTENNA_NUMBER", SH::AtoI_short, CHAIN(m_RxAntennaNumber, 3)},
    {"NR_TX_DEVICE", SH::AtoI_short, FIELD(m_TxDevice)},
    {"NR_TX_SIGNAL_PATH", SH::AtoI_short, FIELD(m_TxSignalPath)},
    {"NR_TX_ANTENNA_PATH", SH::AtoI_short, FIELD(m_TxAntennaPath)},
    {"NR_TX_PLL_ID", SH::AtoI_short, FIELD(m_TxPllId)},
    {"NR_TX_ANTENNA_NUMBER", SH::AtoI_short, FIELD(m_TxAntennaNumber)},
    {"NR_DROP_RADIO", SH::AtoBoolean, FIELD(m_DropRadio)},
    {"NR_RX0_PATH_INDEX", SH::AtoI_short, CHAIN(m_RxPathIndex, 0)},
    {"NR_RX1_PATH_INDEX", SH::AtoI_short, CHAIN(m_RxPathIndex, 1)},
    {"NR_RX2_PATH_INDEX", SH::AtoI_short, CHAIN(m_RxPathIndex, 2)},
    {"NR_RX3_PATH_INDEX", SH::AtoI_short, CHAIN(m_RxPathIndex, 3)},
    {"NR_TX_PATH_INDEX", SH::AtoI_short, FIELD(m_TxPathIndex)},
    {"NR_INIT_MODE", P::Parse_InitMode, FIELD(m_InitMode)},
    {"NR_DUMMY_SEGMENT", SH::AtoBoolean, FIELD(m_DummySegment)},
};

#undef CHAIN
#undef FIELD

// The array takes its length from its initialisers, so a row lost or added by accident would
// otherwise go unnoticed; here it stops the build. A deliberate change of the table has to change
// this number too, and the count in the comment at the head of the file. The check counts rows
// only: it does not notice a name entered twice, or one row replaced by another.
static_assert(std::size(kRows) == 169, "the NR attribute table has 169 rows");

}  // namespace

// Hands the whole table to the engine, one call per row. It reads no member of the class and no
// Inputs record: it passes on only names, converters and places, and values are converted later,
// when attributes are set. The record the engine then works on must be a
// KORA_Algorithm_Vantor_SUB6_Inputs, because the offsets were measured in that type. No memory is
// kept of earlier calls, so a second call on the same engine offers the same rows again.
void KORA_Algorithm_Vantor_RFDAX_SUB6_Base::Register_NR_Attributes(KORA_AttributeEngine* engine) {
    // Without an engine there is nothing to register with, and the loop below would dereference
    // the pointer. The call then ends quietly: nothing is logged or returned, so a caller that
    // needs the attributes has to make sure of the engine itself.
    if (engine == nullptr) {
        return;
    }
    // Goes from the first row to the last, which makes the order of kRows the order of
    // registration; moving a row in the table moves its registration as well. The rows are read by
    // reference and stay unchanged.
    for (const NR_AttributeRow& row : kRows) {
        // The second pair is passed for single-field rows too, as NO_SECOND_FIELD and 0, so one
        // call form serves both kinds of row and the loop needs no branch. The arguments follow
        // the order of the members of NR_AttributeRow. Four of them are plain sizes that the
        // compiler cannot tell apart, so a change of that order has to be made with care on both
        // sides.
        engine->AddAttributeToMap(row.name, row.converter, row.offset, row.size, row.secondOffset,
                                  row.secondSize);
    }
}
