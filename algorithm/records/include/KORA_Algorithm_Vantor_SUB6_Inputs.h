#pragma once
// The session input records of an NR test: what every algorithm of one host
// session, of the handset plug-in and of the instrument plug-ins alike, shares
// through the session (KORA_Session) under fixed keys. Plain data only, shared
// by the algorithm library, the utility library and every plug-in; the session
// keys, the release callbacks and the resets to the test defaults belong to
// the algorithm library.
//
// Field order, names and types are fixed: the attribute engine addresses the
// fields by their offsets, and the plug-ins of other libraries read and write
// them in place. Widths follow the records' 32-bit origin (uint32 where a
// Windows build had unsigned long).
//
// A new record is zero in every field except m_IntraAssocCarrier, which is -1
// in the current fields and in every carrier block (the duty-cycle fields and
// the LNA override are 0, as everything else). The comment beside a field
// gives the value that the reset of every RFDAX algorithm construction writes
// ("reset ..."), or says that the field keeps its last value across
// constructions ("not reset"); "carrier field" marks the current fields that
// the carrier copy moves between the current fields and the active block.

#include <cstdint>
#include <type_traits>

#include "KORA_Utility_Vantor_Frequency_Manager.h"

// One carrier block. A copy of a block copies every field, the spare fields
// included.
struct KORA_SUB6_CC_Data {
    KORA_NR_Band_TYPE m_Band{};                 // reset 78
    KORA_NR_SUB_BAND_IDENTIFIER m_SubBandId{};  // reset 5
    bool m_SubBandULChannelRangeSet{};          // reset false
    std::uint32_t m_SubBandULChannelHigh{};     // not reset
    std::uint32_t m_SubBandULChannelLow{};      // not reset
    std::int32_t m_CarrierSpare1{};             // reset 9999
    CHANNEL_RANGE_ENUM m_ChannelRange{};        // not reset
    std::uint32_t m_PointAChannel{};            // reset 636074
    std::uint32_t m_BandwidthPartOffset{};      // not reset
    std::uint32_t m_DLChannel{};                // reset 636074
    std::uint32_t m_ULChannel{};                // reset 636074
    double m_DLFrequencyMHz{};                  // not reset
    double m_ULFrequencyMHz{};                  // not reset
    std::uint32_t m_DLPointAChannel{};          // not reset
    std::uint32_t m_ULPointAChannel{};          // not reset
    NR5G_Bandwidth m_Bandwidth{};               // reset 20000
    NR5G_SCS m_SubCarrierSpacing{};             // reset 1
    bool m_UplinkActive{};                      // reset true in block 0, false in blocks 1 to 9
    bool m_IntraContiguous{};                   // reset false
    bool m_IntraAssocCarrierSet{};              // reset false
    std::int16_t m_IntraAssocCarrier{-1};       // reset -1
    double m_DLPower{};                         // reset -40.0
    double m_ULPower{};                         // reset 23.0
    NR5G_ULRB_ALLOCATION m_RBAllocation{};      // reset 0
    std::uint16_t m_ULRBStart{};                // reset 0
    std::uint16_t m_ULRBNumberOf{};             // reset 51
    std::uint16_t m_ULRBSpare{};                // reset 0
    KORA_NR_DuplexingMode_TYPE m_DuplexMode{};  // reset 1
    std::int32_t m_ULModulationType{};          // not reset
    std::int32_t m_DLModulationType{};          // not reset
    NR5G_UL_WAVEFORM m_OfdmType{};              // reset 2
    std::int32_t m_ULPowerClassOverride{};      // reset -1
    std::uint16_t m_PowerClassSpare{};          // not reset
    std::int32_t m_TxDutyCycleContinuous{};     // reset 1
    std::int32_t m_TxDutyCyclePattern{};        // reset 10
    std::uint16_t m_TuneRxChainMask{};          // reset 1
    std::uint16_t m_SelectedRxChainMask{};      // reset 1
    bool m_MeasRxLevel{};                       // reset false
    bool m_MeasEstSen{};                        // reset false
    std::uint8_t m_OverrideLnaState{};          // reset 0
    std::uint16_t m_LnaState{};                 // reset 0
    std::int16_t m_RxDevice[4]{};               // reset 999 each
    std::int16_t m_RxSignalPath[4]{};           // reset 999 each
    std::int16_t m_RxAntennaPath[4]{};          // reset 999 each
    std::int16_t m_RxPllId[4]{};                // reset 999 each
    std::int16_t m_RxAntennaNumber[4]{};        // reset 999 each
    std::int16_t m_TxDevice{};                  // reset 999
    std::int16_t m_TxSignalPath{};              // reset 999
    std::int16_t m_TxAntennaPath{};             // reset 999
    std::int16_t m_TxPllId{};                   // reset 999
    std::int16_t m_TxAntennaNumber{};           // reset 999
    std::int16_t m_CarrierSpare2{};             // reset 10
    std::int16_t m_CarrierSpare3{};             // reset 1023
};

// The NR test inputs.
struct KORA_Algorithm_Vantor_SUB6_Inputs {
    // ---- General fields.
    char m_PathLabel[64]{};                     // reset "5GNR_SUB6"
    std::uint32_t m_PathNumFL{};                // reset 4
    std::uint32_t m_PathNumRL{};                // reset 5
    std::uint32_t m_SegmentDurationMs{};        // reset 0
    std::uint32_t m_SegmentTimingPadBeginMs{};  // reset 0
    std::uint32_t m_SegmentTimingPadEndMs{};    // reset 10
    std::uint32_t m_SelectiveSampleCount{};     // reset 0
    std::uint32_t m_SelectiveSampleIndex{};     // reset 0
    std::int32_t m_SegmentOffsetSegmentId{};    // reset -1
    std::uint32_t m_SegmentOffsetMs{};          // reset 0

    // ---- Current-carrier fields: they mirror the block of the active carrier
    // (a few test options stand among them).
    KORA_NR_Band_TYPE m_Band{};                 // reset 78; carrier field
    KORA_NR_SUB_BAND_IDENTIFIER m_SubBandId{};  // reset 5 (FULL); carrier field, to the block only
    bool m_SubBandULChannelRangeSet{};          // reset false; carrier field, to the block only
    std::uint32_t m_SubBandULChannelHigh{};     // not reset; carrier field, to the block only
    std::uint32_t m_SubBandULChannelLow{};      // not reset; carrier field, to the block only
    std::uint32_t m_PointAChannel{};            // reset 636074; carrier field
    std::uint32_t m_BandwidthPartOffset{};      // reset 0; carrier field
    std::uint32_t m_DLChannel{};                // reset 636686; carrier field
    std::uint32_t m_ULChannel{};                // reset 636686; carrier field
    double m_DLFrequencyMHz{};                  // reset 3550.29; carrier field
    double m_ULFrequencyMHz{};                  // reset 3550.29; carrier field
    std::uint32_t m_DLPointAChannel{};          // reset 636074; carrier field
    std::uint32_t m_ULPointAChannel{};          // reset 636074; carrier field
    CHANNEL_RANGE_ENUM m_ChannelRange{};        // reset 4 (none); carrier field
    NR5G_Bandwidth m_Bandwidth{};               // reset 20000; carrier field
    NR5G_SCS m_SubCarrierSpacing{};             // reset 1 (30 kHz); carrier field
    std::uint16_t m_SelectedRxChainMask{};      // reset 1; carrier field
    std::uint16_t m_TuneRxChainMask{};          // reset 1; carrier field
    bool m_ActionDroopCompensation{};           // reset false
    bool m_MeasRxLevel{};                       // reset false; carrier field
    std::uint8_t m_AntPortState{};              // reset 0
    bool m_ForceLegacyFreqAdjust{};             // reset false
    bool m_ApplyPointAChannel{};                // reset false
    bool m_RxFreqAdjustByChannel{};             // reset true
    double m_RxFreqErrCwOffsetKHz{};            // reset 50.0
    double m_RxFreqErrCwDLLevel{};              // reset -85.0
    double m_DLPower{};                         // reset -40.0; carrier field
    double m_ULPower{};                         // reset 23.0; carrier field
    NR5G_ULRB_ALLOCATION m_RBAllocation{};      // reset 0 (MANUAL); carrier field
    bool m_UplinkActive{};                      // reset true; carrier field
    bool m_IntraContiguous{};                   // reset false; carrier field
    bool m_IntraAssocCarrierSet{};              // reset false; carrier field
    std::int16_t m_IntraAssocCarrier{-1};       // reset -1; carrier field
    std::uint16_t m_ULRBStart{};                // reset 0; carrier field
    std::uint16_t m_ULRBNumberOf{};             // reset 51; carrier field
    std::uint16_t m_ULRBSpare{};                // reset 0; carrier field
    KORA_NR_DuplexingMode_TYPE m_DuplexMode{};  // reset 1 (TDD); carrier field
    std::uint8_t m_OverrideLnaState{};          // reset 0; carrier field
    std::uint16_t m_LnaState{};                 // reset 0; carrier field
    std::int32_t m_ULPowerClassOverride{};      // reset -1; carrier field
    std::uint16_t m_PowerClassSpare{};          // not reset; carrier field
    NR5G_UL_WAVEFORM m_OfdmType{};              // reset 2 (CP-OFDM); carrier field
    std::int32_t m_TxDutyCycleContinuous{};     // reset 1; carrier field
    std::int32_t m_TxDutyCyclePattern{};        // reset 10; carrier field

    // ---- The ten carrier blocks.
    KORA_SUB6_CC_Data m_CarrierData[10]{};  // blocks 0 (PCC) to 9 (SCC9)

    // ---- Further options, limits and chain configuration.
    KORA_NR_CA_TYPE m_DLCAType{};                    // reset 0
    KORA_NR_UL_CA_TYPE m_ULCAType{};                 // reset 0
    std::int32_t m_ActiveCarrier{};                  // reset 0 (KORA_NR_CARRIER)
    std::uint16_t m_IntraChanSpacing{};              // reset 250
    std::int32_t m_IntraSccPosition{};               // reset 0
    bool m_TxPowerAfterRadioTune{};                  // reset true
    bool m_QueryUnifiedTxInfo{};                     // reset true
    bool m_SetNonContLnaOverride{};                  // reset false
    bool m_DownlinkOnly{};                           // not reset
    std::uint16_t m_Handoff{};                       // reset 0
    NR5GNetworkSignallingType m_NSValue{};           // reset 1
    std::int32_t m_CANSValue{};                      // reset 1
    double m_DLCwOffset{};                           // reset 2000.0
    std::uint16_t m_RxMeasurementOffsetMs{};         // reset 5
    double m_MeasRxLevelLowerDelta{};                // reset 3.0
    double m_MeasRxLevelUpperDelta{};                // reset 3.0
    std::uint16_t m_ULMcsOverride{};                 // not reset
    std::uint8_t m_ULModulationCodingScheme{};       // not reset
    std::uint8_t m_TddTxMode{};                      // reset 1
    std::int32_t m_ULModulationType{};               // reset 0 (QPSK); carrier field
    std::int32_t m_DLModulationType{};               // reset 0 (QPSK); carrier field
    std::int32_t m_TxWaveformType{};                 // reset 10 (PUSCH)
    std::uint16_t m_Spare16{};                       // reset 0
    double m_ULPowerMax{};                           // reset 23.0
    std::uint8_t m_TddULDLConfig{};                  // reset 0
    std::uint8_t m_TddSpecialSubFNPatterns{};        // reset 0
    bool m_SelfTestMeasEvm{};                        // reset false
    bool m_SelfTestMeasULPower{};                    // reset false
    bool m_SelfTestMeasAclr{};                       // reset false
    bool m_SelfTestMeasVswr{};                       // reset false
    bool m_SelfTestMeasSem{};                        // reset false
    bool m_SelfTestMeasObw{};                        // reset false
    bool m_SelfTestMeasSpecFlat{};                   // reset false
    double m_SelfTestDeltaULPowerLimit{};            // reset 2.0
    double m_SelfTestDeltaEvmLimit{};                // reset 3.0
    double m_SelfTestDeltaAclrLimit{};               // reset 3.0
    double m_SelfTestDeltaSpecFlatLimit{};           // reset 1.0
    double m_SelfTestDeltaObwLimit{};                // reset 3.0
    bool m_ActionCallRelease{};                      // reset false
    bool m_MeasEstSen{};                             // reset false; carrier field
    std::uint8_t m_MeasEstSenMeasCount{};            // reset 1
    double m_MeasEstSenUpperLimit{};                 // reset -92.9
    double m_MeasEstSenCtoNLowerLimit{};             // reset 6.1
    double m_MeasEstSenCtoNMaxToMinDelta{};          // reset 2.0
    bool m_RFGenEnableWaveform{};                    // reset true
    char m_RFGenWaveformFile[1024]{};                // reset empty
    double m_ULPowerRefLevel{};                      // reset 30.0
    double m_RFAnalyzerTriggerThreshold{};           // reset -30.0
    double m_ULPowerRefHeadroom{};                   // reset 3.0
    double m_RFAnalyzerTriggerTimeout{};             // reset 10.0
    double m_DLLevelLowerLimit{};                    // reset -145.0
    double m_DLLevelUpperLimit{};                    // reset -10.0
    double m_ULLevelLowerLimit{};                    // reset -85.0
    double m_ULLevelUpperLimit{};                    // reset 35.0
    double m_ULPeakLevelLimit{};                     // reset 40.0
    double m_LevelMargin{};                          // reset 5.0
    bool m_MeasULPower{};                            // reset false
    double m_MeasULPowerLevelLimitMax{};             // reset 23.0
    double m_MeasULPowerLevelLimitMin{};             // reset -40.0
    double m_MeasULPowerLowerDelta{};                // reset 3.0
    double m_MeasULPowerUpperDelta{};                // reset 3.0
    bool m_MeasTxFreqError{};                        // reset false
    double m_MeasTxFreqErrorLowerLimit{};            // reset -0.1
    double m_MeasTxFreqErrorUpperLimit{};            // reset 0.1
    bool m_MeasTxEvm{};                              // reset false
    double m_MeasTxEvmUpperLimit{};                  // reset 17.5
    bool m_MeasTxOrigOffset{};                       // reset false
    double m_MeasTxOrigOffsetUpperLimit{};           // reset -24.2
    bool m_MeasTxSpecFlatness{};                     // reset false
    double m_MeasTxSpecFlatnessR1UpperLimit{};       // reset 4.0
    double m_MeasTxSpecFlatnessR2UpperLimit{};       // reset 8.0
    double m_MeasTxSpecFlatnessR12UpperLimit{};      // reset 5.0
    double m_MeasTxSpecFlatnessR21UpperLimit{};      // reset 7.0
    bool m_MeasTxIbe{};                              // reset false
    bool m_MeasTxIbeDetails{};                       // reset false
    double m_MeasTxIbeWorstMargLowerLimit{};         // reset 0.0
    double m_MeasTxIbeGenMargLowerLimit{};           // reset 0.0
    double m_MeasTxIbeGenPwrUpperLimit{};            // reset -17.3
    double m_MeasTxIbeIQImgMargLowerLimit{};         // reset 0.0
    double m_MeasTxIbeIQImgPwrUpperLimit{};          // reset 999.0
    double m_MeasTxIbeCarrLeakPwrUpperLimit{};       // reset -24.2
    double m_MeasTxIbeCarrLeakMargLowerLimit{};      // reset 0.0
    bool m_MeasSem{};                                // reset false
    std::uint16_t m_MeasSemNumAverage{};             // reset 1
    double m_MeasSemDeltaLimit{};                    // reset 0.0
    bool m_MeasObw{};                                // reset false
    double m_MeasObwUpperLimit{};                    // not reset
    bool m_MeasAclr{};                               // reset false
    double m_MeasTxAclrUtraNeg2LowerLimit{};         // reset 36.0
    double m_MeasTxAclrUtraNeg1LowerLimit{};         // reset 33.0
    double m_MeasTxAclrNrNegLowerLimit{};            // reset 30.0
    double m_MeasTxAclrNrPosLowerLimit{};            // reset 30.0
    double m_MeasTxAclrUtraPos1LowerLimit{};         // reset 33.0
    double m_MeasTxAclrUtraPos2LowerLimit{};         // reset 36.0
    bool m_ActionRFGenOff{};                         // reset false
    bool m_ActionMevRetrigger{};                     // reset false
    double m_MeasVswrMagLowerLimit{};                // reset -40.0
    double m_MeasVswrMagUpperLimit{};                // reset -10.0
    double m_MeasVswrReturnLossLowerLimit{};         // reset 10.0
    double m_MeasVswrReturnLossUpperLimit{};         // reset 40.0
    double m_MeasVswrLseUpperLimit{};                // reset 1000.0
    std::uint8_t m_UseRecommendedRadioAllocation{};  // reset 1
    std::int16_t m_RxDevice[4]{};                    // reset 999 each; carrier field
    std::int16_t m_RxSignalPath[4]{};                // reset 999 each; carrier field
    std::int16_t m_RxAntennaPath[4]{};               // reset 999 each; carrier field
    std::int16_t m_RxPllId[4]{};                     // reset 999 each; carrier field
    std::int16_t m_RxAntennaNumber[4]{};             // reset 999 each; carrier field
    std::int16_t m_RxPathIndex[4]{};                 // not reset
    std::int16_t m_TxDevice{};                       // reset 999; carrier field
    std::int16_t m_TxSignalPath{};                   // reset 999; carrier field
    std::int16_t m_TxAntennaPath{};                  // reset 999; carrier field
    std::int16_t m_TxPllId{};                        // reset 999; carrier field
    std::int16_t m_TxAntennaNumber{};                // reset 999; carrier field
    std::int16_t m_TxPathIndex{};                    // not reset
    bool m_DropRadio{};                              // reset false
    bool m_DummySegment{};                           // reset false
    std::int32_t m_EquipmentStartMode{};             // reset 1
    std::int32_t m_InitMode{};                       // reset 1
};

// The session's sequence-mode flag ("ACTIVATE_SEQUENCE_MODE"), one byte.
using KORA_Algorithm_Vantor_SUB6_Common_SequenceControl_Inputs = bool;

// The session's Config byte, 0 after every RFDAX construction.
using KORA_Algorithm_Vantor_SUB6_Config = std::uint8_t;

static_assert(std::is_standard_layout_v<KORA_SUB6_CC_Data> && std::is_trivially_copyable_v<KORA_SUB6_CC_Data>,
              "a carrier block is plain data");
static_assert(std::is_standard_layout_v<KORA_Algorithm_Vantor_SUB6_Inputs> &&
                  std::is_trivially_copyable_v<KORA_Algorithm_Vantor_SUB6_Inputs>,
              "the inputs record is plain data addressed by field offsets");
static_assert(sizeof(KORA_Algorithm_Vantor_SUB6_Common_SequenceControl_Inputs) == 1, "one-byte flag");
