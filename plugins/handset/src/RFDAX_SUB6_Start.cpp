// The handset Start: the NR radio brought up for the test's carriers.
#include <cmath>
#include <string>

#include "KORA_Device_Vantor_Mobile_RFDAX_SUB6_Algorithms.h"
#include "KORA_Utility_Vantor_Frequency_Manager.h"
#include "XRAL_Api.h"

using Start = KORA_Device_Vantor_Mobile_RFDAX_SUB6_Start;
using FM = KORA_Utility_Vantor_Frequency_Manager;

namespace {
// Shared by Configure and Collect. Collect passes it too, with the same number 133, so a query
// status that is judged late is reported under the step that queued it.
constexpr char kFn[] = "KORA_Device_Vantor_Mobile_RFDAX_SUB6_Start::Configure";

// "Power Class 1,2,3,4" for the bits 0 to 3 of the mask.
std::string PowerClassText(std::uint16_t mask) {
    // The separators are part of the names, so the loop only appends: mask 0x0C gives "Power Class
    // 3,4". Bits above 3 are ignored, and a mask of 0 leaves just the prefix.
    std::string text = "Power Class ";
    const char* names[] = {"1,", "2,", "3,", "4"};
    for (int bit = 0; bit < 4; ++bit) {
        if ((mask & (1u << bit)) != 0)
            text += names[bit];
    }
    return text;
}
}  // namespace

Start::KORA_Device_Vantor_Mobile_RFDAX_SUB6_Start(void* session)
    : KORA_Device_Vantor_Mobile_RFDAX_SUB6_Algorithm(session) {}
Start::~KORA_Device_Vantor_Mobile_RFDAX_SUB6_Start() = default;

bool Start::Initialize() {
    return Guarded("KORA_Device_Vantor_Mobile_RFDAX_SUB6_Start::Initialize", [this] {
        // Settings that cannot be configured end the test here, before any
        // command reaches the handset.
        Place_Carriers();
        FetchShared(KORA_MobileAlgorithmKind::Start);
        // Configure adds to the wait time instead of assigning it, so it has to start from zero
        // here or a repeated run would carry over the earlier total. Report may also log these
        // times, so none may keep an old value.
        m_dTechStartTime_ms = m_dRRATime_ms = m_dRadioConfigTime_ms = m_dTxControlTime_ms = m_dWaitTime_ms =
            0.0;
        // Both error slots are later handed out by address, this one to AddWait and the cached one
        // to the timing marker call. Until something writes the cached slot, Report logs it as 1.
        m_usFTM_EC_AddWait = 1;
        m_Cache.TimingMarker.usFTM_EC = 1;
        return true;
    });
}

// Issues the bring-up commands in order: technology start, antenna ports, radio, then the transmit
// steps if there is a Tx trigger. Each answer goes into the Response slot of its kind, which
// Collect decodes later, so Configure must run before Collect. The carrier data is completed first
// because the commands take it from the same inputs object.
bool Start::Configure() {
    return Guarded(kFn, [this] {
        const bool sequenceMode =
            KORA_Algorithm_Vantor_SUB6_Common_SequenceControl::SequenceModeEnabled(GetHostSession());
        KORA_Algorithm_Vantor_SUB6_Inputs& in = *m_pInputs;
        SetupCarriers();
        SetInternalsUlFrequency();

        // Carrier 0 gets its uplink power in every run, carrier 1 only when the uplink is
        // aggregated. These per-carrier values are separate from in.m_ULPower, which is set just
        // before ControlTx.
        in.m_CarrierData[0].m_ULPower = -40.0;
        if (UlAggregated()) {
            in.m_CarrierData[1].m_ULPower = -40.0;
            GetNrCAType(m_pInputs, m_pCache);
        }
        // The bound is inclusive: a last downlink carrier of 1 handles blocks 0 and 1.
        for (std::uint32_t c = 0; c <= LastDlCarrier(); ++c) {
            KORA_SUB6_CC_Data& block = in.m_CarrierData[c];
            FM::KORA_UTIL_NR_is_Valid_Bandwidth(block.m_Band, block.m_Bandwidth, block.m_SubCarrierSpacing);
            // Starts at 0 so that the block holds a defined value even if the conversion writes
            // nothing. The result travels in m_CarrierSpare1 and is copied to the shared state at
            // the end.
            std::uint32_t ftmBand = 0;
            FM::KORA_UTIL_NR_Band_KORA_to_FTM(&m_LogServicesHelper, block.m_Band, &ftmBand);
            block.m_CarrierSpare1 = static_cast<std::int32_t>(ftmBand);
        }
        // Without a test manager the carrier data is still prepared, but no command is issued and
        // the shared state is left as it was. Collect returns early on the same condition.
        if (m_pFtmRfTestManager == nullptr)
            return true;

        KORA_MobileResponse& tech = Response(Kind::StartTechnology);
        bool ok = m_pFtmRfTestManager->StartStopTechnology(Handle(), true, &tech.list, &tech.ftmError);
        CommandError(ok, tech.ftmError, "RF Test Failed to config start tech", kFn, 97);

        std::uint8_t portB = 0;
        std::uint8_t portA = 0;
        XRAL_FTM_SET_TRM_ANT_PORT_STATE(Handle(), in.m_AntPortState, &portB, &portA);

        KORA_MobileResponse& radio = Response(Kind::RadioConfigure);
        ok = m_pFtmRfTestManager->ConfigureRadio(Handle(), in, FrequencyAdjustment(), TxTrigger(),
                                                 &radio.list, &radio.ftmError, true);
        // A false return and a nonzero error field each count as failure on their own.
        if (!ok || radio.ftmError != 0)
            m_LogServicesHelper.Error(0, "RF Test Failed to configure radio on Band n%d at [%s, %d]",
                                      static_cast<int>(in.m_Band), kFn, 104);

        if (TxTrigger()) {
            // Missing base inputs count as self test off, so they do not suppress the frequency
            // error measurement below.
            const KORA_TX_SELF_TEST_MODE selfTest =
                m_pInputsBase != nullptr ? m_pInputsBase->m_TxSelfTestMode : KORA_TX_SELF_TEST_MODE_OFF;
            const bool sdlOnly =
                FM::KORA_UTIL_NR_is_SDL_Band(in.m_CarrierData[0].m_Band) && in.m_DownlinkOnly;
            // Any one of three conditions skips the measurement: legacy adjustment forced, self
            // test on, or an SDL band combined with downlink only. An SDL band alone is not
            // enough.
            if (!in.m_ForceLegacyFreqAdjust && !sdlOnly && selfTest != KORA_TX_SELF_TEST_MODE_ON) {
                if (m_pInputsBase != nullptr)
                    m_pInputsBase->m_EquipSegmentFlag = true;
                KORA_MobileResponse& fe = Response(Kind::RxFrequencyError);
                m_pFtmRfTestManager->MeasureRxFrequencyError(Handle(), in, true, &fe.list, &fe.ftmError);
            }
            if (in.m_TxPowerAfterRadioTune) {
                // Must precede ControlTx, which receives the power through the inputs. The
                // assignment is not undone, so later readers of in.m_ULPower see -45.0 as well.
                in.m_ULPower = -45.0;
                KORA_MobileResponse& on = Response(Kind::TxControlOn);
                ok = m_pFtmRfTestManager->ControlTx(Handle(), in, 1, &on.list, &on.ftmError);
                CommandError(ok, on.ftmError, "RF Test Failed to setup Tx", kFn, 122);
                m_LogServicesHelper.Log("[%d] TxControl(%0.2f): Status: %d [Tx Control]", NextIndex(),
                                        in.m_ULPower, ok ? 1 : 0);
                AddWait(20000, &m_usFTM_EC_AddWait, "[Tx Control]", kFn, 127);
            }
            if (in.m_QueryUnifiedTxInfo) {
                KORA_MobileResponse& uti = Response(Kind::UnifiedTxInfo);
                ok = m_pFtmRfTestManager->QueryUnifiedTxInfo(Handle(), in, &uti.list, &uti.ftmError,
                                                             &uti.status);
                // A queued query's status word arrives with the fetch: Collect
                // judges it then.
                CommandError(ok, sequenceMode ? 0 : uti.status, "RF Test Failed to query the Unified Tx Info",
                             kFn, 133);
            }
        }
        if (TimingProfile()) {
            m_dRRATime_ms = m_pFtmRfTestManager->GetCarrierStoredValueMilli(0);
            if (in.m_TxPowerAfterRadioTune)
                m_dWaitTime_ms += 20.0;
        }
        // Report logs the marker's slot under these same two conditions, so keep them in step. The
        // slot is a member, so its address stays valid after Configure returns.
        if (sequenceMode && TxTrigger()) {
            const std::uint8_t status =
                XRAL_FTM_SEQ_ADD_TIMING_MARKER(Handle(), &m_Cache.TimingMarker.usFTM_EC);
            m_LogServicesHelper.Log("[%d] XRAL_FTM_SEQ_ADD_TIMING_MARKER(): Status: %d", NextIndex(), status);
            StatusError(status, kFn, 151);
        }

        // Comes last so that the state receives the values derived above, such as the converted
        // band and the uplink power. All ten blocks are copied, not just the active carriers, and
        // fields not named here keep what the state already held.
        if (m_pState != nullptr) {
            for (int c = 0; c < 10; ++c) {
                const KORA_SUB6_CC_Data& from = in.m_CarrierData[c];
                KORA_SUB6_CC_Data& to = m_pState->m_Carrier[c];
                to.m_CarrierSpare1 = from.m_CarrierSpare1;
                to.m_PointAChannel = from.m_PointAChannel;
                to.m_BandwidthPartOffset = from.m_BandwidthPartOffset;
                to.m_DLChannel = from.m_DLChannel;
                to.m_ULChannel = from.m_ULChannel;
                to.m_DLPointAChannel = from.m_DLPointAChannel;
                to.m_ULPointAChannel = from.m_ULPointAChannel;
                to.m_DLFrequencyMHz = from.m_DLFrequencyMHz;
                to.m_ULFrequencyMHz = from.m_ULFrequencyMHz;
                to.m_ULPower = from.m_ULPower;
                to.m_ULRBStart = from.m_ULRBStart;
                to.m_ULRBNumberOf = from.m_ULRBNumberOf;
                to.m_TuneRxChainMask = from.m_TuneRxChainMask;
                to.m_SelectedRxChainMask = from.m_SelectedRxChainMask;
            }
            m_pState->m_ULModulationType = in.m_ULModulationType;
            m_pState->m_DLModulationType = in.m_DLModulationType;
            m_pState->m_WaveformType = static_cast<std::uint8_t>(in.m_TxWaveformType);
            m_pState->m_MeasureTimeSum_ms = 0;
        }
        return true;
    });
}

// Decodes what Configure left in the Response slots and writes the results back to the inputs,
// where they replace the configured power limit and class mask.
bool Start::Collect() {
    return Guarded("KORA_Device_Vantor_Mobile_RFDAX_SUB6_Start::Collect", [this] {
        if (m_pFtmRfTestManager == nullptr)
            return true;
        KORA_Algorithm_Vantor_SUB6_Inputs& in = *m_pInputs;
        const bool profile = TimingProfile();
        if (profile) {
            m_dTechStartTime_ms =
                m_pFtmRfTestManager->ReadProperty19Milli(0, Response(Kind::StartTechnology).list);
            m_dRadioConfigTime_ms =
                m_pFtmRfTestManager->ReadProperty19Milli(0, Response(Kind::RadioConfigure).list);
            AddCmdExeTime(m_dTechStartTime_ms, KORA_FTM_RFT_CMD_START_TECH, KORA_SEGMENT_START_CALL);
            AddCmdExeTime(m_dRadioConfigTime_ms, KORA_FTM_RFT_CMD_RADIO_CONFIGURE, KORA_SEGMENT_START_CALL);
        }
        // The answers are decoded always; the profile gates only the times.
        const KORA_MobileResponse& fe = Response(Kind::RxFrequencyError);
        // A count of zero means there is no answer to decode, as when Configure skipped the
        // measurement.
        if (TxTrigger() && fe.list.count > 0) {
            RxMeasureResult rx[4];
            m_pFtmRfTestManager->ReadRxChainResults(in.m_CarrierData[0].m_RxDevice, fe.list, rx);
            if (profile)
                AddCmdExeTime(rx[0].executionTimeMs, KORA_FTM_RFT_CMD_RX_FREQ_ERROR, KORA_SEGMENT_START_CALL);
            // A reading of -9999.0 is treated as no result and is neither stored nor logged. The
            // comparison allows 1e-6: a reading of 120.5 differs by 10119.5 and is kept.
            if (std::fabs(rx[0].frequencyError - -9999.0) > 1e-6) {
                StoreFrequencyErrorPpb(rx[0].frequencyError);
                m_LogServicesHelper.Log("Rx Measurement Freq Error Hz: %0.3f", rx[0].frequencyError);
            }
        }
        const KORA_MobileResponse& uti = Response(Kind::UnifiedTxInfo);
        // Catches up on the status that Configure passed as 0 in sequence mode. Outside that mode
        // Configure has already judged it, so the mode check prevents a second report. The first
        // argument is true because the call's own outcome was judged there too.
        if (in.m_QueryUnifiedTxInfo && TxTrigger() && uti.list.count > 0 && uti.status != 0 &&
            KORA_Algorithm_Vantor_SUB6_Common_SequenceControl::SequenceModeEnabled(GetHostSession()))
            CommandError(true, uti.status, "RF Test Failed to query the Unified Tx Info", kFn, 133);
        if (in.m_QueryUnifiedTxInfo && uti.status == 0 && uti.list.count > 0) {
            // Seeded with the present limit and written back only if the read succeeds, so a
            // failed read leaves the inputs unchanged.
            double maxPower = in.m_MeasULPowerLevelLimitMax;
            std::uint8_t classes = 0;
            // A negative active carrier is mapped to 99 explicitly; a plain cast would turn -1
            // into 4294967295.
            const std::uint32_t carrier =
                in.m_ActiveCarrier < 0 ? 99u : static_cast<std::uint32_t>(in.m_ActiveCarrier);
            if (m_pFtmRfTestManager->ReadUnifiedTxInfo(carrier, uti.list, maxPower, classes)) {
                in.m_MeasULPowerLevelLimitMax = maxPower;
                in.m_PowerClassSpare = classes;
                // An override of -1 means none is set. The range test comes before the shift to
                // keep the shift count valid. With classes 0x0C, override 2 tests bit 0x04 and
                // passes, while override 1 tests 0x02 and is reported. The mask has eight bits, so
                // overrides 8 to 15 are reported too.
                if (in.m_ULPowerClassOverride != -1 &&
                    (in.m_ULPowerClassOverride < 0 || in.m_ULPowerClassOverride > 15 ||
                     (classes & (1u << in.m_ULPowerClassOverride)) == 0))
                    m_LogServicesHelper.Error(0, "Power Class override configuration %d not supported",
                                              in.m_ULPowerClassOverride);
                m_LogServicesHelper.Log(
                    "UTI Query: UE Max Power Limit: %0.3f; UE Supported Power Classes: %s", maxPower,
                    PowerClassText(classes).c_str());
            }
        }
        // The wait time was summed in Configure, so it is booked here without reading any
        // response.
        if (profile && in.m_TxPowerAfterRadioTune && TxTrigger()) {
            m_dTxControlTime_ms = m_pFtmRfTestManager->ReadProperty16Milli(Response(Kind::TxControlOn).list);
            AddCmdExeTime(m_dTxControlTime_ms, KORA_FTM_RFT_CMD_TX_ON, KORA_SEGMENT_START_CALL);
            AddCmdExeTime(m_dWaitTime_ms, KORA_FTM_RFT_CMD_WAIT, KORA_SEGMENT_START_CALL);
        }
        return true;
    });
}

// The marker section is logged with or without the timing profile. The times follow only with it,
// since Configure and Collect fill them under that same condition.
bool Start::Report() {
    return Guarded("KORA_Device_Vantor_Mobile_RFDAX_SUB6_Start::Report", [this] {
        m_LogServicesHelper.Log(
            "RFDAX NR5G Start MOB: Report: === Cached Data ====================================");
        if (KORA_Algorithm_Vantor_SUB6_Common_SequenceControl::SequenceModeEnabled(GetHostSession()) &&
            TxTrigger())
            m_LogServicesHelper.Log(
                "RFDAX NR5G Start MOB: Report: m_Cache.TimingMarker.usFTM_EC                                 "
                "   = %d",
                m_Cache.TimingMarker.usFTM_EC);
        m_LogServicesHelper.Log("RFDAX NR5G Start MOB: ==============");
        if (!TimingProfile())
            return true;
        m_LogServicesHelper.Log("RFDAX NR5G Start MOB: RRA Time: %0.3f", m_dRRATime_ms);
        m_LogServicesHelper.Log("RFDAX NR5G Start MOB: Tech Start Time: %0.3f", m_dTechStartTime_ms);
        m_LogServicesHelper.Log("RFDAX NR5G Start MOB: Radio Config Time: %0.3f", m_dRadioConfigTime_ms);
        if (m_pInputs->m_TxPowerAfterRadioTune) {
            m_LogServicesHelper.Log("RFDAX NR5G Start MOB: Tx Control Time: %0.3f", m_dTxControlTime_ms);
            m_LogServicesHelper.Log("RFDAX NR5G Start MOB: Wait Time: %0.3f", m_dWaitTime_ms);
        }
        SetupCarriers();
        return Report_Command_Execution_Time();
    });
}

// Clears the association both on the inputs and in every carrier block, setting flag and index
// together so that no block keeps a stale index beside a cleared flag. It works directly on
// m_pInputs, which must already be set.
bool Start::ResetActions() {
    m_pInputs->m_IntraAssocCarrierSet = false;
    m_pInputs->m_IntraAssocCarrier = -1;
    for (KORA_SUB6_CC_Data& block : m_pInputs->m_CarrierData) {
        block.m_IntraAssocCarrierSet = false;
        block.m_IntraAssocCarrier = -1;
    }
    return true;
}
