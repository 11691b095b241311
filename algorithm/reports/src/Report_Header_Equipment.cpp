// The test header of the instrument-side reports, the uplink description of
// the transmit reports and the ACLR delta limit.

#include <cmath>
#include <cstdio>
#include <string>

#include "AlgorithmIDs.h"
#include "FunctionalIDs.h"
#include "KORA_Algorithm_Vantor_RFDAX_SUB6_Base.h"
#include "KORA_Exception.h"
#include "KORA_Utility_Vantor_Frequency_Manager.h"
#include "NR5G_IDs.h"
#include "ReportRules.h"
#include "ValueFormatters.h"

namespace {

using FM = KORA_Utility_Vantor_Frequency_Manager;
namespace ID = AlgorithmIDs;
namespace TC = AlgorithmIDs::TestCases;
using kora::algorithm::Formatted;

// The fixed test numbers of the power tests.
constexpr int kMinPowerTest = 7204;
constexpr int kMaxPowerTest = 7209;
constexpr int kCalVerificationTest = 7210;

// The band code that names no band ("UNKNOWN").
constexpr std::int32_t kNoBandCode = 0xFFFF;

// The name of the test a number opens; empty for a number that is none of
// them.
std::string TestName(int testId) {
    // The loop runs before the switch, so a fixed power test number wins over a record with the
    // same number. The default case hands back what the loop found, or the empty name.
    std::string name;
    for (const TestIDRecord* test : {&TC::NR5G_TxMod, &TC::NR5G_TxOBW, &TC::NR5G_TxSEM, &TC::NR5G_TxACLR}) {
        if (testId == test->testNumber) {
            name = test->displayName;
            break;
        }
    }
    switch (testId) {
        case kMinPowerTest:
            return "NR5G_MinPower";
        case kMaxPowerTest:
            return "NR5G_MaxPower";
        case kCalVerificationTest:
            return "NR5G_RFCalVerification";
        default:
            return name;
    }
}

// The handset library's name of an NR band; "UNKNOWN" for a band the
// conversion refuses.
std::string BandName(KORA_NR_Band_TYPE band) {
    // Starts as the code for no band, so the text is defined whether or not the conversion
    // succeeds.
    std::int32_t code = kNoBandCode;
    // The conversion writes a 16-bit value while FormatBandValue takes a 32-bit code, hence the
    // local in between. Only a KORA_Exception counts as a refused band; other exceptions leave the
    // function.
    try {
        std::uint16_t bandType = 0;
        FM::KORA_UTIL_NR_KORA_Enum_to_Xral_Enum(band, &bandType);
        code = bandType;
    } catch (const KORA_Exception&) {
        code = kNoBandCode;
    }
    std::string text;
    FormatBandValue(&code, &text);
    return text;
}

// Any mode other than off and on gives "Dual", so a new mode needs a case of its own.
const char* DeviceText(KORA_TX_SELF_TEST_MODE mode) {
    switch (mode) {
        case KORA_TX_SELF_TEST_MODE_OFF:
            return "Equip";
        case KORA_TX_SELF_TEST_MODE_ON:
            return "SelfTest";
        default:
            return "Dual";
    }
}

}  // namespace

// Opens the test and its first data set, writes the items that describe carrier 0 and the step,
// and returns with the data set still open for the results that follow. It returns 1 with or
// without a logger. Without one, *handle is left as the caller set it, so it needs a starting
// value.
unsigned char KORA_Algorithm_Vantor_RFDAX_SUB6_Base::Report_Header_Equipment(KORA_XML_Logger* logger,
                                                                             int testId, double targetPower,
                                                                             const char* dataSetName,
                                                                             int* handle) {
    const KORA_Algorithm_Vantor_SUB6_Inputs& in = *m_pInputs;
    const KORA_SUB6_CC_Data& block = in.m_CarrierData[0];
    // Set ahead of the logger check, so the member is current even when no header is written.
    m_ULModulationName = Formatted(&AlgorithmIDs::ModulationTypeToName, in.m_ULModulationType);
    if (logger == nullptr) {
        return 1;
    }

    const std::string name = TestName(testId);
    // The name is looked up with the bare number and the offset is added only to the logged one;
    // TestName would not recognise a shifted number.
    logger->BeginTest(name, testId + kora::algorithm::TestNumberOffset(in), 0);
    m_RecordNotMeasured = false;  // the new record holds nothing yet
    logger->SetTestDescription(kora::algorithm::TestDescription(name, in));
    logger->AddDataSet(dataSetName != nullptr ? dataSetName : "");
    const int begun = logger->BeginDataSet();
    // The caller may pass null when it has no use for the handle.
    if (handle != nullptr) {
        *handle = begun;
    }

    const kora::algorithm::ResultLog out(logger);
    out.IntParameter(FunctionalIDs::SegmentID.displayName, static_cast<int>(GetAlgorithmSegmentID()), "");
    out.TextParameter(FunctionalIDs::Device.displayName, DeviceText(m_pInputsBase->m_TxSelfTestMode), "");
    out.TextParameter(ID::Call_Mode.displayName, "FTM", "");
    out.TextParameter(ID::RMC_Type.displayName, "PUSCH", "");
    out.IntParameter(FunctionalIDs::Segment_Duration.displayName, static_cast<int>(in.m_SegmentDurationMs),
                     "ms");
    out.TextParameter(FunctionalIDs::Band.displayName, BandName(block.m_Band), "");
    out.IntParameter(ID::NR5G_PtA_ARFCN.displayName, static_cast<int>(block.m_DLPointAChannel), "");
    out.IntParameter(ID::NR5G_CenterChannel_ARFCN.displayName, static_cast<int>(block.m_ULChannel), "");
    out.IntParameter("DL Center Channel ARFCN", static_cast<int>(block.m_DLChannel), "");
    out.IntParameter(ID::NR5G_SCS.displayName,
                     static_cast<int>(FM::KORA_UTIL_NR_SCS_Enum_to_KHz(block.m_SubCarrierSpacing)),
                     ID::NR5G_SCS.unit);
    out.IntParameter(ID::NR5G_UplinkCenterChannelList.displayName, static_cast<int>(block.m_ULChannel), "",
                     1000);
    // Carrier 0 has one bandwidth, and it fills both the uplink and the downlink item. The cast
    // drops any fraction of a megahertz.
    const int bandwidthMHz = static_cast<int>(FM::KORA_UTIL_NR_Bandwidth_Enum_to_MHz(block.m_Bandwidth));
    out.IntParameter(ID::NR5G_UplinkBandwidthList.displayName, bandwidthMHz, "MHz");
    out.IntParameter(ID::NR5G_DownlinkBandwidthList.displayName, bandwidthMHz, "MHz");
    // The target is the caller's argument, while the reference and downlink levels come straight
    // from the step's inputs.
    out.DoubleParameter(ID::NR5G_targetTxPwr.displayName, targetPower, "dBm");
    out.DoubleParameter("TxPower Ref", in.m_ULPowerRefLevel, "dBm");
    out.DoubleParameter(ID::NR5G_Ior.displayName, in.m_DLPower, "dBm");
    out.IntParameter(ID::NR5G_UL_StartRB.displayName, block.m_ULRBStart, "");
    out.IntParameter(ID::NR5G_UL_NumRB.displayName, block.m_ULRBNumberOf, "");
    out.TextParameter(ID::UL_ModulationType.displayName, m_ULModulationName, "");
    // Waveform and modulation are those of the step's inputs here; ToStringULDescription takes
    // them from the carrier block, so a change to one source does not reach the other.
    out.TextParameter(ID::UL_Waveform.displayName,
                      Formatted(&AlgorithmIDs::WaveformTypeToName, in.m_OfdmType), "");
    out.TextParameter(ID::NR5G::NR5G_targetPowerClass.displayName,
                      Formatted(&AlgorithmIDs::PowerClassToName, in.m_ULPowerClassOverride), "");
    // The item is the inverse of the input: a continuous flag of 0 is written as 1, any other
    // value as 0.
    out.IntParameter(ID::NR5G::NR5G_TxBurstMode.displayName, in.m_TxDutyCycleContinuous == 0 ? 1 : 0, "");
    out.IntParameter(ID::NR5G::NR5G_TxDutyCycle.displayName, in.m_TxDutyCyclePattern, "");
    out.IntParameter("Ant_port_State", in.m_AntPortState, "");
    out.IntParameter("Device Tx", block.m_TxDevice, "");
    out.IntParameter("SigPath Tx", block.m_TxSignalPath, "");
    out.IntParameter("AntPath Tx", block.m_TxAntennaPath, "");
    out.IntParameter("PLL ID Tx", block.m_TxPllId, "");
    return 1;
}

std::string KORA_Algorithm_Vantor_RFDAX_SUB6_Base::ToStringULDescription(double ulPower) {
    const KORA_Algorithm_Vantor_SUB6_Inputs& in = *m_pInputs;
    const KORA_SUB6_CC_Data& block = in.m_CarrierData[kora::algorithm::ActiveCarrierOrFirst(
        in, m_LogServicesHelper, "ToStringULDescription")];
    char text[128];
    // Text beyond 127 characters is cut. The strings from Formatted are temporaries that last
    // until this statement ends, so their c_str() pointers must not be kept beyond it.
    std::snprintf(text, sizeof text, "n%d_%d_%dMHz_%dKHz_%d@%d_%.1fdBm_%s_%s", static_cast<int>(block.m_Band),
                  static_cast<int>(block.m_PointAChannel),
                  static_cast<int>(FM::KORA_UTIL_NR_Bandwidth_Enum_to_MHz(block.m_Bandwidth)),
                  static_cast<int>(FM::KORA_UTIL_NR_SCS_Enum_to_KHz(block.m_SubCarrierSpacing)),
                  static_cast<int>(block.m_ULRBNumberOf), static_cast<int>(block.m_ULRBStart), ulPower,
                  Formatted(&AlgorithmIDs::ModulationTypeToName, block.m_ULModulationType).c_str(),
                  Formatted(&AlgorithmIDs::WaveformTypeToName, block.m_OfdmType).c_str());
    return text;
}

// Fills in both the delta and the limit it is to be held against, and judges nothing itself; the
// comparison is left to the caller.
void KORA_Algorithm_Vantor_RFDAX_SUB6_Base::ValidateAclrDelta(double selfTest, double equipment,
                                                              double& delta, double& limit) {
    delta = kora::algorithm::Difference(equipment, selfTest);  // the mark when either was not measured
    // The wide limit needs both magnitudes strictly above 47, whatever their signs: 50.2 and -48.0
    // give 999.0, while 50.2 and 47.0 give the configured limit. A value that is no number fails
    // the comparison and also gives the configured one.
    limit = std::fabs(equipment) > 47.0 && std::fabs(selfTest) > 47.0 ? 999.0
                                                                      : m_pInputs->m_SelfTestDeltaAclrLimit;
}
