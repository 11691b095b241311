#pragma once
// The other shared records of the algorithm library, beside the NR test inputs
// (KORA_Algorithm_Vantor_SUB6_Inputs.h): the base inputs every algorithm of a
// session shares, the handset plug-in's working state, the cache of the
// reporters, and the per-carrier results of the instrument and of the handset
// that every RFDAX algorithm object holds ten of each. Plain data: the
// algorithm library creates, resets and releases the session records; the
// plug-ins read and write them in place. Field order, names and types are
// fixed, since other libraries use them.
//
// Where the summaries that other parts of the system give of these records
// differ, the definitions below hold:
//  * Base inputs: the trigger type is one byte (uint8), not 32 bits. The
//    "TX-started flag" (instrument Measure Configure hands it on and clears
//    it), the handset's "frequency-error mark", the Falvo plug-in's "one-shot
//    receive frequency-error flag" and the RV5410 plug-in's "spare equipment
//    flag" are all m_EquipSegmentFlag; the "identity-query flag" and "device
//    information pending" are m_EquipIdentityPending.
//  * Inputs: the "detailed-IBE switch" is m_MeasTxIbeDetails, reset false on
//    every construction (not 1); the instrument plug-ins set it. The "generator
//    CW switch" is m_EquipmentStartMode (reset 1). The handset state's "FTM band
//    number" and "transmitter-on" byte of a carrier block have no field of
//    their own in KORA_SUB6_CC_Data.
//  * Internals: the fields of the handset plug-in's summary, in its order,
//    with the band-78 switch that an instrument plug-in reads added last;
//    m_RxFreqError is the frequency error in ppb that the frequency-error
//    report shows divided by 1000.
//  * Cache: one int32 mark per carrier (m_CarrierMarks), not a
//    carrier-aggregation type and a flag per carrier.
//  * Instrument results: the power block holds m_PowerSpareA, m_PowerTotal and
//    m_PowerSpareB after the minimum, so the later blocks do not start where a
//    summary without them would put them; every field is reached by its name.
//  * Which of the ten result records a report reads: on the instrument side
//    element 0 (and element 1 for an uplink-aggregation sample), whatever the
//    active carrier; on the handset side the record of the active carrier
//    (m_ActiveCarrier of the Inputs record). Where no report says otherwise
//    the active carrier's record is the one meant.

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "KORA_Algorithm_Vantor_SUB6_Inputs.h"

class KORA_Algorithm_Vantor_RFDAX_SUB6_Base;

// ---------------------------------------------------------------------------
// Enumerations
// ---------------------------------------------------------------------------

// The handset's transmit self-test mode.
enum KORA_TX_SELF_TEST_MODE : std::int32_t {
    KORA_TX_SELF_TEST_MODE_OFF = 0,   // the instrument measures
    KORA_TX_SELF_TEST_MODE_ON = 1,    // the handset measures itself; no instrument is used
    KORA_TX_SELF_TEST_MODE_DUAL = 2,  // both, and the reports compare them
};

// The receive self-test mode (m_RxSelfTestMode), a 32-bit value.
enum KORA_RX_SELF_TEST_MODE : std::int32_t {
    KORA_RX_SELF_TEST_MODE_OFF = 0,
    KORA_RX_SELF_TEST_MODE_ON = 1,
};

// The kinds of timed FTM RF-test commands. 3 and 4 name no command.
enum KORA_FTM_RFT_CMD_TYPE : std::int32_t {
    KORA_FTM_RFT_CMD_RRA = 1,  // query of the recommended radio allocation
    KORA_FTM_RFT_CMD_RADIO_CONFIGURE = 2,
    KORA_FTM_RFT_CMD_TX_ON = 5,
    KORA_FTM_RFT_CMD_TX_OFF = 6,
    KORA_FTM_RFT_CMD_RX_MEASURE = 7,  // receive levels, sensitivity
    KORA_FTM_RFT_CMD_RX_FREQ_ERROR = 8,
    KORA_FTM_RFT_CMD_TX_MEASURE = 9,  // transmit self-test measurement
    KORA_FTM_RFT_CMD_WAIT = 10,
    KORA_FTM_RFT_CMD_DROP_RADIO = 11,
    KORA_FTM_RFT_CMD_START_TECH = 12,
    KORA_FTM_RFT_CMD_STOP_TECH = 13,
};

// The kinds of sequence segments.
enum KORA_SEGMENT_TYPE : std::int32_t {
    KORA_SEGMENT_START_CALL = 1,
    KORA_SEGMENT_TX_FREQ_ADJUST = 2,
    KORA_SEGMENT_MEASURE = 3,  // lasts the Inputs record's m_SegmentDurationMs
    KORA_SEGMENT_END_CALL = 4,
};

// ---------------------------------------------------------------------------
// Base inputs
// ---------------------------------------------------------------------------

// One self-test result of the base inputs' result list. Nothing in the system
// fills the list; the record only travels with the base inputs.
struct KORA_SUB6_SelfTest_Result {
    std::int32_t m_Measurement;  // index into the self-test measurement names
    double m_Value;
    bool m_Passed;
};

// The settings both plug-ins share for a test. The comment beside a field gives
// the value every construction of an algorithm of the library writes
// ("reset ..."), or says that the field keeps its last value ("not reset").
struct KORA_Algorithm_Vantor_SUB6_Base_Inputs {
    std::uint8_t m_TriggerType{};                              // reset 0 ("Tx" 0, "Rx" 1)
    double m_RxTriggerThreshold{};                             // not reset
    std::uint16_t m_FreqOffsetModeType{};                      // reset 0
    std::uint32_t m_FreqOffsetSequenceDurationMs{};            // reset 0
    bool m_MobileMsgsF3{};                                     // reset false
    bool m_MobileMsgsL1{};                                     // reset false
    bool m_CommandTimingProfile{};                             // reset false
    std::int32_t m_RxSelfTestMode{};                           // reset 0 (KORA_RX_SELF_TEST_MODE)
    KORA_TX_SELF_TEST_MODE m_TxSelfTestMode{};                 // reset OFF
    std::vector<std::string> m_TxSelfTestMeasurements;         // reset: the twelve names of the defaults
    std::vector<std::string> m_RxSelfTestMeasurements;         // reset: "EST_SENS"
    std::uint16_t m_SelfTestMeasNumberOfAverage{};             // reset 1
    std::uint32_t m_SelfTestMeasCaptureOffset{};               // reset 0
    double m_SelfTestTxPowerLimit{};                           // reset -20.0
    double m_SelfTestAclrLimit{};                              // reset 0.0
    double m_SelfTestEvmLimit{};                               // reset 0.0
    double m_SelfTestVswrLimit{};                              // reset 0.0
    double m_SelfTestSpecFlatLimit{};                          // reset 0.0
    double m_SelfTestModulationLimit{};                        // reset 0.0
    double m_SelfTestSemLimit{};                               // reset 20.0
    double m_SelfTestObwLimit{};                               // reset 20.0
    std::uint32_t m_FtmSeqTimeoutMs{};                         // reset 0
    bool m_FtmSeqTimeoutAuto{};                                // reset true
    std::uint32_t m_FtmSeqTimeoutStartMs{};                    // reset 5000
    std::uint32_t m_FtmSeqTimeoutStopMs{};                     // reset 1000
    std::uint16_t m_FtmSeqCmdBufferSize{};                     // reset 2000
    std::vector<KORA_SUB6_SelfTest_Result> m_SelfTestResults;  // empty when created, not reset
    bool m_EquipIdentityPending{};                             // reset true
    std::uint32_t m_EquipSeqTimeoutMs{};                       // reset 25000
    bool m_EquipStartupResetInhibit{};                         // reset true
    bool m_EquipSegmentFlag{};                                 // reset false
};

// ---------------------------------------------------------------------------
// Internals
// ---------------------------------------------------------------------------

// The handset plug-in's working state of the session, zero when created and
// never reset by a construction.
struct KORA_Algorithm_Vantor_SUB6_Internals {
    std::int32_t m_MobileFreqAdjustHz;       // the handset's frequency adjustment
    std::uint64_t m_ULFrequencyHz;           // carrier 0's UL centre frequency (a 32-bit value)
    std::uint32_t m_ULFrequencyMHz;          // the same in whole MHz
    std::int32_t m_RxFreqErrorHz;            // the measured frequency error, Hz
    std::int32_t m_RxFreqError;              // the measured frequency error, ppb
    std::uint16_t m_RxFreqErrorReliability;  // 0 = reliable; written by the instrument side
    double m_CenterOffsetMHz;                // centre offset of carrier 0
    std::uint8_t m_ForceBand78;              // 1 forces band n78, TDD, 3550 MHz
};

// ---------------------------------------------------------------------------
// Results of the instrument (ten per RFDAX algorithm object)
// ---------------------------------------------------------------------------

// One area of the emission mask: out-of-band power and its frequency offset.
struct KORA_SUB6_SEM_Area {
    double m_Power;   // dBm
    double m_Offset;  // MHz
};

// What the tester measured for one carrier: five blocks, each beginning with a
// measurement count and a reliability (KORA_EQUIP_MEAS_RELIABILITY_TYPE, 1 is
// OK). -999.0 marks a value that was not measured. Zero after construction;
// copied byte for byte.
struct KORA_Algorithm_Vantor_SUB6_Outputs_Equipment {
    // Power block.
    std::int32_t m_PowerMeasCount;
    std::int32_t m_PowerReliability;
    double m_PowerMax;     // dBm
    double m_PowerAvg;     // dBm
    double m_PowerMin;     // dBm
    double m_PowerSpareA;  // not reported
    double m_PowerTotal;   // all uplink carriers, dBm
    double m_PowerSpareB;  // not reported

    // Modulation-quality block.
    std::int32_t m_TxQualityMeasCount;
    std::int32_t m_TxQualityReliability;  // of every modulation result below
    double m_EvmData;                     // %
    double m_EvmDataMax;                  // %
    double m_EvmDmrs;                     // %
    double m_EvmDmrsMax;                  // %
    double m_FreqErrorAvg;                // ppm
    double m_FreqErrorWorst;              // ppm
    double m_OriginOffset;                // dBc
    double m_TxQualitySpare;              // not read by the library
    double m_FlatnessR1;                  // dB p-p; -999.0 = not measured
    double m_FlatnessR12;                 // max of range 1 minus min of range 2, dB
    double m_FlatnessR21;                 // max of range 2 minus min of range 1, dB
    double m_FlatnessR2;                  // dB p-p; -999.0 = not measured
    double m_MinPeakR1;
    double m_MaxPeakR1;
    double m_MinPeakR2;
    double m_MaxPeakR2;
    double m_IbeWorstMargin;  // dB
    std::uint16_t m_IbeWorstRB;
    double m_IbeGeneralPower;   // dB
    double m_IbeGeneralMargin;  // dB
    std::uint16_t m_IbeGeneralRB;
    double m_IbeIqImagePower;   // dB
    double m_IbeIqImageMargin;  // dB
    std::uint16_t m_IbeIqImageRB;
    double m_IbeCarrierLeakagePower;   // dBc
    double m_IbeCarrierLeakageMargin;  // dB

    // Occupied-bandwidth block.
    std::int32_t m_ObwMeasCount;
    std::int32_t m_ObwReliability;
    double m_Obw;  // MHz

    // Emission-mask block.
    std::int32_t m_SemMeasCount;
    std::int32_t m_SemReliability;
    double m_SemWorstMargin;  // dB
    std::int32_t m_SemWorstArea;
    KORA_SUB6_SEM_Area m_SemAreas[12];  // 0..5 areas -1..-6 below the carrier, 6..11 areas +1..+6

    // ACLR block; the six channels in the order UTRA -2, UTRA -1, NR -1, NR +1, UTRA +1, UTRA +2.
    std::int32_t m_AclrMeasCount;
    std::int32_t m_AclrReliability;
    double m_AclrWorstMargin;  // dB; 0 or more passes
    std::int32_t m_AclrWorstOffset;
    double m_Aclr[6];       // dB
    double m_AclrWorst[6];  // dB
};

// ---------------------------------------------------------------------------
// Results of the handset (ten per RFDAX algorithm object)
// ---------------------------------------------------------------------------

// One spur of a no-tone sensitivity run.
struct KORA_NoTone_Spur_Type {
    std::int32_t m_RunId;
    std::int32_t m_SpurNumber;  // 1 for the first spur of one recording, counting up
    double m_FrequencyOffsetMHz;
    double m_Level;  // dB
};

// One timed handset command.
struct KORA_Command_Execution_Time_Type {
    KORA_FTM_RFT_CMD_TYPE m_CmdType;
    double m_TimeMs;  // always greater than 0 in a stored entry
    KORA_SEGMENT_TYPE m_Segment;
};

// Per-chain receive results (every array is indexed by Rx chain 0..3).
struct KORA_SUB6_Rx_Results {
    double m_EstSensitivity[4] = {999.0, 999.0, 999.0, 999.0};  // dBm; 999.0 until measured
    double m_SensitivityMin[4] = {};                            // dBm, no-tone runs
    double m_SensitivityMax[4] = {};                            // dBm, no-tone runs
    double m_SensitivityMaxToMinDelta[4] = {};                  // dB
    double m_RxSpareA[4] = {};
    double m_CarrierToNoise[4] = {};  // dB
    double m_RxSpareB[4] = {};
    double m_RxSpareC[4] = {};
    double m_RxSpareD[4] = {};
    double m_RxSpareE[4] = {};
    double m_PeakFrequency[4] = {};  // kHz
    double m_RxSpareF[4] = {};
    bool m_RxSpareFlag = false;
    std::vector<double> m_RxValueListsA[4];
    std::vector<double> m_RxValueListsB[4];
    std::vector<double> m_RxValueListsC[4];
    std::vector<KORA_NoTone_Spur_Type> m_NoToneSpurs[4];
};

// Indexes of m_SelfTestAvailable.
enum KORA_SUB6_SELF_TEST_AVAILABLE : int {
    KORA_SELF_TEST_AVAILABLE_POWER = 0,
    KORA_SELF_TEST_AVAILABLE_UNUSED = 1,
    KORA_SELF_TEST_AVAILABLE_EVM = 2,
    KORA_SELF_TEST_AVAILABLE_ACLR = 3,
    KORA_SELF_TEST_AVAILABLE_VSWR = 4,
    KORA_SELF_TEST_AVAILABLE_LSE = 5,
    KORA_SELF_TEST_AVAILABLE_FLATNESS_R1 = 6,
    KORA_SELF_TEST_AVAILABLE_FLATNESS_R2 = 7,
    KORA_SELF_TEST_AVAILABLE_FLATNESS_R12 = 8,
    KORA_SELF_TEST_AVAILABLE_FLATNESS_R21 = 9,
    KORA_SELF_TEST_AVAILABLE_SEM = 10,
    KORA_SELF_TEST_AVAILABLE_OBW = 11,
    KORA_SELF_TEST_AVAILABLE_COUNT = 12,
};

// Indexes of m_SelfTestPassed, the handset's own verdicts.
enum KORA_SUB6_SELF_TEST_PASSED : int {
    KORA_SELF_TEST_PASSED_POWER = 0,
    KORA_SELF_TEST_PASSED_EVM = 1,
    KORA_SELF_TEST_PASSED_ACLR = 2,
    KORA_SELF_TEST_PASSED_VSWR = 3,
    KORA_SELF_TEST_PASSED_SPECTRAL_FLATNESS = 4,
    KORA_SELF_TEST_PASSED_SEM = 5,
    KORA_SELF_TEST_PASSED_OBW = 6,
    KORA_SELF_TEST_PASSED_COUNT = 7,
};

// Indexes of m_SelfTestSpecFlatness: the four values, then their extremes in
// the same order.
enum KORA_SUB6_SELF_TEST_FLATNESS : int {
    KORA_SELF_TEST_FLATNESS_R1 = 0,
    KORA_SELF_TEST_FLATNESS_R2 = 1,
    KORA_SELF_TEST_FLATNESS_R12 = 2,
    KORA_SELF_TEST_FLATNESS_R21 = 3,
    KORA_SELF_TEST_FLATNESS_R1_EXTREME = 4,
    KORA_SELF_TEST_FLATNESS_R2_EXTREME = 5,
    KORA_SELF_TEST_FLATNESS_R12_EXTREME = 6,
    KORA_SELF_TEST_FLATNESS_R21_EXTREME = 7,
};

// Indexes of m_SelfTestVswr.
enum KORA_SUB6_SELF_TEST_VSWR : int {
    KORA_SELF_TEST_VSWR_RETURN_LOSS = 0,  // dB
    KORA_SELF_TEST_VSWR_MAGNITUDE = 1,    // dB
    KORA_SELF_TEST_VSWR_PHASE = 2,        // degrees
    KORA_SELF_TEST_VSWR_INCIDENT = 3,     // dBm
    KORA_SELF_TEST_VSWR_REFLECTIVE = 4,   // dBm
    KORA_SELF_TEST_VSWR_LSE = 5,          // forward LSE
};

// What the handset measured for one carrier. A new record reads an estimated
// sensitivity of 999.0 dBm on every chain, no self-test result available or
// passed, empty lists and a total command time of 0; every other number is 0.
// Copies are deep: the lists of a copy are its own.
struct KORA_Algorithm_Vantor_SUB6_Outputs_Mobile {
    double m_RxLevel[4] = {};      // dBm per Rx chain
    double m_RxLevelCopy[4] = {};  // not read by the reports
    std::int16_t m_LnaGainState[4] = {};
    KORA_SUB6_Rx_Results m_RxResults;
    double m_SelfTestTxPower = 0.0;  // dBm
    double m_SelfTestSpareA = 0.0;
    double m_SelfTestEvm = 0.0;
    double m_SelfTestMeasCount = 0.0;
    double m_SelfTestSpareB = 0.0;
    std::uint32_t m_SelfTestErrorBitmask = 0;
    std::uint64_t m_SelfTestErrorCode = 0;
    bool m_SelfTestPassed[KORA_SELF_TEST_PASSED_COUNT] = {};
    double m_SelfTestAclr[6] = {};
    // Return loss (dB), magnitude (dB), phase (degrees), incident power (dBm),
    // reflective power (dBm), forward LSE.
    double m_SelfTestVswr[6] = {};
    double m_SelfTestSpecFlatness[8] = {};
    std::int32_t m_SelfTestSemStatus = 0;  // 1 means success
    std::int32_t m_SelfTestSemPairCount = 0;
    double m_SelfTestSemFreqOffset[8] = {};  // MHz
    double m_SelfTestSemPower[8] = {};       // dBm, element i belongs to offset i
    double m_SelfTestObw = 0.0;
    bool m_SelfTestAvailable[KORA_SELF_TEST_AVAILABLE_COUNT] = {};
    std::vector<KORA_Command_Execution_Time_Type> m_CmdExeTimes;  // in the order recorded
    double m_TotalCmdExeTime = 0.0;  // always the sum of m_TimeMs over m_CmdExeTimes
};

// ---------------------------------------------------------------------------
// Cache
// ---------------------------------------------------------------------------

// The one-byte verdicts of the measurement checks (m_CheckVerdicts), each 1
// when passed.
enum KORA_SUB6_CHECK_VERDICT : int {
    KORA_CHECK_EVM_DATA = 0,
    KORA_CHECK_EVM_DMRS = 1,
    KORA_CHECK_EVM_SELF_TEST = 2,  // and, in DUAL mode, its delta
    KORA_CHECK_FREQ_ERROR_AVG = 3,
    KORA_CHECK_FREQ_ERROR_WORST = 4,
    KORA_CHECK_ORIGIN_OFFSET = 5,
    KORA_CHECK_FLATNESS_R1_EVALUATED = 6,
    KORA_CHECK_FLATNESS_R1 = 7,
    KORA_CHECK_FLATNESS_R2_EVALUATED = 8,
    KORA_CHECK_FLATNESS_R2 = 9,
    KORA_CHECK_FLATNESS_R12 = 10,
    KORA_CHECK_FLATNESS_R21 = 11,
    KORA_CHECK_SELF_TEST_FLATNESS_R1_EVALUATED = 12,
    KORA_CHECK_SELF_TEST_FLATNESS_R1 = 13,
    KORA_CHECK_SELF_TEST_FLATNESS_R2_EVALUATED = 14,
    KORA_CHECK_SELF_TEST_FLATNESS_R2 = 15,
    KORA_CHECK_SELF_TEST_FLATNESS_R12 = 16,
    KORA_CHECK_SELF_TEST_FLATNESS_R21 = 17,
    KORA_CHECK_IBE_WORST_MARGIN = 18,
    KORA_CHECK_IBE_GENERAL_MARGIN = 19,
    KORA_CHECK_IBE_GENERAL_POWER = 20,
    KORA_CHECK_IBE_IQ_IMAGE_MARGIN = 21,
    KORA_CHECK_IBE_IQ_IMAGE_POWER = 22,
    KORA_CHECK_IBE_CARRIER_LEAKAGE_POWER = 23,
    KORA_CHECK_IBE_CARRIER_LEAKAGE_MARGIN = 24,
    KORA_CHECK_VSWR = 25,
    KORA_CHECK_VSWR_MAGNITUDE = 26,
    KORA_CHECK_VSWR_RETURN_LOSS = 27,
    KORA_CHECK_VSWR_LSE = 28,
    KORA_CHECK_VERDICT_COUNT = 29,
};

// What the handset report header saved of the active block's uplink
// allocation while it stands replaced by the sensitivity configuration.
struct KORA_SUB6_Mobile_Header_Values {
    bool m_Replaced;
    std::int16_t m_SavedRBCount;
    std::int16_t m_SavedRBStart;
};

// The reporters' session record.
struct KORA_Algorithm_Vantor_SUB6_Cache {
    // The carrier whose block was last copied into the current fields; 0 after
    // every RFDAX construction.
    std::int32_t m_AppliedCarrier = 0;
    // The algorithm object whose result region (its ten handset records and ten
    // instrument records) took sample 0 of the current selective-sample series
    // of the instrument side; null when none. Not reset by a construction;
    // cleared when that object is destroyed.
    KORA_Algorithm_Vantor_RFDAX_SUB6_Base* m_SelectiveSampleKept = nullptr;
    // The ten handset records (element 0 of m_OutputsMobile) of every RFDAX
    // algorithm object of the session, in construction order. Every RFDAX
    // destruction empties the whole list.
    std::vector<KORA_Algorithm_Vantor_SUB6_Outputs_Mobile*> m_Results;
    // One mark per carrier, 1 after every RFDAX construction.
    std::int32_t m_CarrierMarks[10] = {};
    std::uint8_t m_CheckVerdicts[KORA_CHECK_VERDICT_COUNT] = {};
    KORA_SUB6_Mobile_Header_Values m_MobileHeaderValues = {};
    // The handset side's kept selective sample (the estimated sensitivity),
    // apart from the instrument side's m_SelectiveSampleKept: both sides of one
    // step take sample 0 in their own objects, and one pointer for both would
    // drop the handset's first sample. Not reset by a construction; cleared
    // when that object is destroyed.
    KORA_Algorithm_Vantor_RFDAX_SUB6_Base* m_SelectiveSampleKeptMobile = nullptr;
};

static_assert(std::is_standard_layout_v<KORA_Algorithm_Vantor_SUB6_Outputs_Equipment> &&
                  std::is_trivially_copyable_v<KORA_Algorithm_Vantor_SUB6_Outputs_Equipment>,
              "the instrument results are plain data, copied byte for byte");
static_assert(std::is_trivially_copyable_v<KORA_Algorithm_Vantor_SUB6_Internals>, "plain data");
