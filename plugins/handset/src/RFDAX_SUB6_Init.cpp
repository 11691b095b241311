// The handset Init: the legacy frequency-offset procedure (mode 2 brings the
// handset up transmitting, mode 4 applies the measured error or takes the
// radio down).
#include "KORA_Device_Vantor_Mobile_RFDAX_SUB6_Algorithms.h"
#include "XRAL_Api.h"
#include "kora/win32_time.h"

using Init = KORA_Device_Vantor_Mobile_RFDAX_SUB6_Init;

namespace {
constexpr char kFn[] = "KORA_Device_Vantor_Mobile_RFDAX_SUB6_Init::PreSequence";
}

Init::KORA_Device_Vantor_Mobile_RFDAX_SUB6_Init(void* session)
    : KORA_Device_Vantor_Mobile_RFDAX_SUB6_Algorithm(session) {}
Init::~KORA_Device_Vantor_Mobile_RFDAX_SUB6_Init() = default;

// The times start at zero because PreSequence fills in just those of the commands it runs; Report
// prints 0.000 for the others.
bool Init::Initialize() {
    return Guarded("KORA_Device_Vantor_Mobile_RFDAX_SUB6_Init::Initialize", [this] {
        FetchShared(KORA_MobileAlgorithmKind::Init);
        m_dRRATime_ms = m_dRadioConfigTime_ms = m_dTxControlTime_ms = m_dDisableTxTime_ms = 0.0;
        m_dDropRadioTime_ms = m_dWaitTime_ms = m_dStartTechTime_ms = m_dStopTechTime_ms = 0.0;
        return true;
    });
}

// Runs the legacy frequency-offset step chosen by m_InitMode. Mode 2 clears the stored error and
// brings transmit up; mode 4 then reads m_RxFreqErrorReliability to choose between applying the
// error and taking the radio down. Failed FTM commands are logged and do not stop the sequence, so
// the result is true unless an exception ends the step.
bool Init::PreSequence() {
    return Guarded(kFn, [this] {
        KORA_Algorithm_Vantor_SUB6_Inputs& in = *m_pInputs;
        KORA_Algorithm_Vantor_SUB6_Internals& internals = *m_pInternals;
        const std::int32_t mode = in.m_InitMode;
        const bool profile = TimingProfile();
        // This and the uplink frequency below are set ahead of the legacy check, so they are done
        // even when the rest of the procedure is switched off.
        if (UlAggregated() && mode == 2)
            GetNrCAType(m_pInputs, m_pCache);
        if (mode != 1 && TxTrigger())
            SetInternalsUlFrequency();
        // Without the legacy flag Init sends no FTM commands. Measure::Configure then measures the
        // frequency error itself after a channel change.
        if (!in.m_ForceLegacyFreqAdjust)
            return true;
        SetupCarriers();
        MirrorActiveCarrier();
        // Modes above 5 are logged yet still count as success. Other modes than 2 and 4 leave at
        // the next test without a command to the handset.
        if (mode > 5) {
            m_LogServicesHelper.Error(0, "unhandled eInitMode");
            return true;
        }
        if (m_pFtmRfTestManager == nullptr || !TxTrigger() || (mode != 2 && mode != 4))
            return true;

        if (mode == 2) {
            m_LogServicesHelper.Log("Mobile: bAction_FreqOffset_Setup");
            // The error of an earlier run is cleared before FrequencyAdjustment reads it, so this
            // configuration carries no measured error. m_MobileFreqAdjustHz is not cleared and
            // still goes into the request. The reliability of 0 set here is also the value on
            // which mode 4 applies the error.
            internals.m_RxFreqErrorReliability = 0;
            internals.m_RxFreqErrorHz = 0;
            internals.m_RxFreqError = 0;
            KORA_MobileResponse& tech = Response(Kind::StartTechnology);
            bool ok = m_pFtmRfTestManager->StartStopTechnology(Handle(), true, &tech.list, &tech.ftmError);
            CommandError(ok, tech.ftmError, "RF Test Failed to config start tech", kFn, 99);
            std::uint8_t portB = 0;
            std::uint8_t portA = 0;
            XRAL_FTM_SET_TRM_ANT_PORT_STATE(Handle(), in.m_AntPortState, &portB, &portA);
            KORA_MobileResponse& radio = Response(Kind::RadioConfigure);
            ok = m_pFtmRfTestManager->ConfigureRadio(Handle(), in, FrequencyAdjustment(), true, &radio.list,
                                                     &radio.ftmError, true);
            m_LogServicesHelper.Log("[%d] RadioConfigure(): Status: %d", NextIndex(), ok ? 1 : 0);
            if (!ok || radio.ftmError != 0)
                m_LogServicesHelper.Error(0, "RF Test Failed to configure radio on Band n%d at [%s, %d]",
                                          static_cast<int>(in.m_Band), kFn, 107);
            // Read from the radio response, so it has to follow ConfigureRadio. It becomes
            // values[0] of the next FrequencyAdjustment, which is how mode 4 starts from the
            // adjustment found here.
            internals.m_MobileFreqAdjustHz =
                static_cast<std::int32_t>(m_pFtmRfTestManager->ReadCarrierDeviceProperty(0, radio.list));
            m_LogServicesHelper.Log("Freq Error Setup(%d Hz : %d ppb) Mobile Frequency Adjust=%d Hz",
                                    internals.m_RxFreqErrorHz, internals.m_RxFreqError,
                                    internals.m_MobileFreqAdjustHz);
            KORA_MobileResponse& on = Response(Kind::TxControlOn);
            ok = m_pFtmRfTestManager->ControlTx(Handle(), in, 1, &on.list, &on.ftmError);
            m_LogServicesHelper.Log("[%d] TxControl(): Status: %d", NextIndex(), ok ? 1 : 0);
            CommandError(ok, on.ftmError, "RF Test Failed to setup Tx", kFn, 115);
            kora::win32::Sleep(50);
            // The times are taken from the responses once the commands are done. They are kept
            // twice: in the members, which Report prints, and as entries made by AddCmdExeTime for
            // the command-time report. Without the timing profile the members keep the 0.0 from
            // Initialize.
            if (profile) {
                m_dRRATime_ms = m_pFtmRfTestManager->GetCarrierStoredValueMilli(0);
                m_dRadioConfigTime_ms = m_pFtmRfTestManager->ReadProperty19Milli(0, radio.list);
                m_dTxControlTime_ms = m_pFtmRfTestManager->ReadProperty16Milli(on.list);
                m_dStartTechTime_ms = m_pFtmRfTestManager->ReadProperty19Milli(0, tech.list);
                AddCmdExeTime(m_dStartTechTime_ms, KORA_FTM_RFT_CMD_START_TECH, KORA_SEGMENT_TX_FREQ_ADJUST);
                AddCmdExeTime(m_dRRATime_ms, KORA_FTM_RFT_CMD_RRA, KORA_SEGMENT_TX_FREQ_ADJUST);
                AddCmdExeTime(m_dRadioConfigTime_ms, KORA_FTM_RFT_CMD_RADIO_CONFIGURE,
                              KORA_SEGMENT_TX_FREQ_ADJUST);
                AddCmdExeTime(m_dTxControlTime_ms, KORA_FTM_RFT_CMD_TX_ON, KORA_SEGMENT_TX_FREQ_ADJUST);
                AddCmdExeTime(m_dWaitTime_ms, KORA_FTM_RFT_CMD_WAIT, KORA_SEGMENT_TX_FREQ_ADJUST);
            }
            return true;
        }

        // Mode 4.
        KORA_MobileResponse& off = Response(Kind::TxControlOff);
        // Transmit goes off first on both ways through mode 4, before the radio is either
        // configured again or dropped.
        bool ok = m_pFtmRfTestManager->ControlTx(Handle(), in, 0, &off.list, &off.ftmError);
        m_LogServicesHelper.Log("[%d] TxControl(Stop Waveform): Status: %d", NextIndex(), ok ? 1 : 0);
        // Reliability 0 stands for a usable measurement; the error text at the end of mode 4 shows
        // that other values mean a failed one. The radio is configured again, now with the
        // measured Hz and ppb values in FrequencyAdjustment. This way returns with the radio
        // configured and transmit off.
        if (internals.m_RxFreqErrorReliability == 0) {
            KORA_MobileResponse& radio = Response(Kind::RadioConfigure);
            ok = m_pFtmRfTestManager->ConfigureRadio(Handle(), in, FrequencyAdjustment(), true, &radio.list,
                                                     &radio.ftmError, true);
            m_LogServicesHelper.Log("[%d] RadioConfigure(): Status: %d", NextIndex(), ok ? 1 : 0);
            if (!ok || radio.ftmError != 0)
                m_LogServicesHelper.Error(0, "RF Test Failed to configure radio on Band n%d at [%s, %d]",
                                          static_cast<int>(in.m_Band), kFn, 148);
            // Replaces the adjustment stored in mode 2, so the log line below shows the measured
            // error next to the value that belongs to the new configuration.
            internals.m_MobileFreqAdjustHz =
                static_cast<std::int32_t>(m_pFtmRfTestManager->ReadCarrierDeviceProperty(0, radio.list));
            m_LogServicesHelper.Log("Measured Freq Error(%d Hz : %d ppb) Mobile Frequency Adjust=%d Hz",
                                    internals.m_RxFreqErrorHz, internals.m_RxFreqError,
                                    internals.m_MobileFreqAdjustHz);
            if (profile) {
                m_dDisableTxTime_ms = m_pFtmRfTestManager->ReadProperty16Milli(off.list);
                m_dRRATime_ms = m_pFtmRfTestManager->GetCarrierStoredValueMilli(0);
                m_dRadioConfigTime_ms = m_pFtmRfTestManager->ReadProperty19Milli(0, radio.list);
                AddCmdExeTime(m_dDisableTxTime_ms, KORA_FTM_RFT_CMD_TX_OFF, KORA_SEGMENT_TX_FREQ_ADJUST);
                AddCmdExeTime(m_dRRATime_ms, KORA_FTM_RFT_CMD_RRA, KORA_SEGMENT_TX_FREQ_ADJUST);
                AddCmdExeTime(m_dRadioConfigTime_ms, KORA_FTM_RFT_CMD_RADIO_CONFIGURE,
                              KORA_SEGMENT_TX_FREQ_ADJUST);
            }
            return true;
        }
        // A failed measurement undoes the set-up of mode 2 in reverse order: transmit is off
        // already, then the radio is dropped and the technology stopped. PreSequence still returns
        // true, so a caller learns of the failure from the log or from m_RxFreqErrorReliability.
        KORA_MobileResponse& drop = Response(Kind::DropRadio);
        ok = m_pFtmRfTestManager->DropRadio(Handle(), &drop.list, &drop.ftmError);
        CommandError(ok, drop.ftmError, "RF Test Failed to drop radio", kFn, 173);
        KORA_MobileResponse& stop = Response(Kind::StopTechnology);
        ok = m_pFtmRfTestManager->StartStopTechnology(Handle(), false, &stop.list, &stop.ftmError);
        CommandError(ok, stop.ftmError, "RF Test Failed to config stop tech", kFn, 177);
        if (profile) {
            m_dDisableTxTime_ms = m_pFtmRfTestManager->ReadProperty16Milli(off.list);
            m_dDropRadioTime_ms = m_pFtmRfTestManager->ReadProperty19Milli(0, drop.list);
            m_dStopTechTime_ms = m_pFtmRfTestManager->ReadProperty19Milli(0, stop.list);
            AddCmdExeTime(m_dDisableTxTime_ms, KORA_FTM_RFT_CMD_TX_OFF, KORA_SEGMENT_TX_FREQ_ADJUST);
            AddCmdExeTime(m_dDropRadioTime_ms, KORA_FTM_RFT_CMD_DROP_RADIO, KORA_SEGMENT_TX_FREQ_ADJUST);
            AddCmdExeTime(m_dStopTechTime_ms, KORA_FTM_RFT_CMD_STOP_TECH, KORA_SEGMENT_TX_FREQ_ADJUST);
        }
        const KORA_SUB6_CC_Data& c0 = in.m_CarrierData[0];
        m_LogServicesHelper.Error(0,
                                  "Reliability indicator: %d. Failed to make frequency error measurement for "
                                  "NR. [Band %d: PtA Channel %d]",
                                  internals.m_RxFreqErrorReliability, static_cast<int>(c0.m_Band),
                                  c0.m_PointAChannel);
        return true;
    });
}

// Prints the times PreSequence stored for the same mode. In mode 4 just one of its two ways has
// run, so either the drop time or the RRA and radio configuration times read 0.000. The mode and
// the timing profile are read again here, so they must not change between the two calls.
bool Init::Report() {
    return Guarded("KORA_Device_Vantor_Mobile_RFDAX_SUB6_Init::Report", [this] {
        const std::int32_t mode = m_pInputs->m_InitMode;
        const bool profile = TimingProfile();
        if (mode == 2 && profile) {
            m_LogServicesHelper.Log("===================== Freq Offset Setup============================");
            m_LogServicesHelper.Log("RFDAX NR5G Init MOB: RRA Time: %0.3f", m_dRRATime_ms);
            m_LogServicesHelper.Log("RFDAX NR5G Init MOB: Radio Config Time: %0.3f", m_dRadioConfigTime_ms);
            m_LogServicesHelper.Log("RFDAX NR5G Init MOB: Tx Control Time: %0.3f", m_dTxControlTime_ms);
            m_LogServicesHelper.Log("RFDAX NR5G Init MOB: Wait Time: %0.3f", m_dWaitTime_ms);
        } else if (mode == 4 && profile) {
            m_LogServicesHelper.Log(
                "===================== Freq Offset Set Mobile============================");
            m_LogServicesHelper.Log("RFDAX NR5G Init MOB: Disable Tx Time: %0.3f", m_dDisableTxTime_ms);
            m_LogServicesHelper.Log("RFDAX NR5G Init MOB: RRA Time: %0.3f", m_dRRATime_ms);
            m_LogServicesHelper.Log("RFDAX NR5G Init MOB: Radio Config Time: %0.3f", m_dRadioConfigTime_ms);
            m_LogServicesHelper.Log("RFDAX NR5G Init MOB: Drop Radio Time: %0.3f", m_dDropRadioTime_ms);
        } else if (mode > 5) {
            m_LogServicesHelper.Error(0, "unhandled eInitMode");
        }
        // The command-time report needs the timing profile. The carriers are placed and the active
        // one mirrored again just before it, in the same order as in PreSequence, because the
        // mirror is taken from a placed carrier.
        if (!profile)
            return true;
        SetupCarriers();
        MirrorActiveCarrier();
        return Report_Command_Execution_Time();
    });
}
