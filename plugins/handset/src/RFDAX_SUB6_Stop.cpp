// The handset Stop: transmitter off, drop radio and technology stop on a call
// release, with fixed waits between them.
#include "KORA_Device_Vantor_Mobile_RFDAX_SUB6_Algorithms.h"

using Stop = KORA_Device_Vantor_Mobile_RFDAX_SUB6_Stop;

namespace {
// The full qualified name goes both to Guarded and to the CommandError and AddWait calls of
// Configure, so the log entries for one failed release carry the same text.
constexpr char kFn[] = "KORA_Device_Vantor_Mobile_RFDAX_SUB6_Stop::Configure";
}

Stop::KORA_Device_Vantor_Mobile_RFDAX_SUB6_Stop(void* session)
    : KORA_Device_Vantor_Mobile_RFDAX_SUB6_Algorithm(session) {}
Stop::~KORA_Device_Vantor_Mobile_RFDAX_SUB6_Stop() = default;

bool Stop::Initialize() {
    return Guarded("KORA_Device_Vantor_Mobile_RFDAX_SUB6_Stop::Initialize", [this] {
        FetchShared(KORA_MobileAlgorithmKind::Stop);
        m_dDisableTxTime_ms = 0.0;
        m_dDropRadioTime_ms = 0.0;
        m_dWaitTime_ms = 0.0;
        // Preset to 1, not 0: Report prints the field as it stands, so 1 is what shows when no
        // wait has written its code there.
        m_Cache.FTM_RF_Stop.usFTM_EC_AddWait = 1;
        return true;
    });
}

// Queues or sends the release in a fixed order: transmitter off, wait, drop radio, wait, stop
// technology. A step without the release action, or without a manager, counts as success. A
// refused command goes to CommandError and the next one is still sent, so the result stays true
// unless Guarded catches an exception.
bool Stop::Configure() {
    return Guarded(kFn, [this] {
        if (!m_pInputs->m_ActionCallRelease || m_pFtmRfTestManager == nullptr)
            return true;
        const bool profile = TimingProfile();
        if (TxTrigger()) {
            KORA_MobileResponse& off = Response(Kind::TxControlOff);
            const bool ok = m_pFtmRfTestManager->ControlTx(Handle(), *m_pInputs, 0, &off.list, &off.ftmError);
            m_LogServicesHelper.Log("[%d] TxControl(Stop Waveform): Status: %d", NextIndex(), ok ? 1 : 0);
            CommandError(ok, off.ftmError, "RF Test Failed to setup Tx", kFn, 68);
        }
        // The wait is given in microseconds: 5000 here is the 5.0 ms added below, and 25000
        // further down is 25.0 ms. Both waits apply without a Tx trigger too, and a profiled
        // release sums them to 30.0 ms.
        AddWait(5000, &m_Cache.FTM_RF_Stop.usFTM_EC_AddWait, "", kFn, 74);
        if (profile)
            m_dWaitTime_ms += 5.0;
        KORA_MobileResponse& drop = Response(Kind::DropRadio);
        bool ok = m_pFtmRfTestManager->DropRadio(Handle(), &drop.list, &drop.ftmError);
        m_LogServicesHelper.Log("[%d] DropRadio: Status: %d", NextIndex(), ok ? 1 : 0);
        CommandError(ok, drop.ftmError, "RF Test Failed to drop radio", kFn, 82);
        AddWait(25000, &m_Cache.FTM_RF_Stop.usFTM_EC_AddWait, "", kFn, 87);
        if (profile)
            m_dWaitTime_ms += 25.0;
        KORA_MobileResponse& stop = Response(Kind::StopTechnology);
        // The false argument selects stop in the call that serves both start and stop.
        ok = m_pFtmRfTestManager->StartStopTechnology(Handle(), false, &stop.list, &stop.ftmError);
        m_LogServicesHelper.Log("[%d] Stop Tech: Status: %d", NextIndex(), ok ? 1 : 0);
        CommandError(ok, stop.ftmError, "RF Test Failed to config stop tech", kFn, 96);
        return true;
    });
}

bool Stop::Collect() {
    return Guarded("KORA_Device_Vantor_Mobile_RFDAX_SUB6_Stop::Collect", [this] {
        if (!TimingProfile() || m_pFtmRfTestManager == nullptr)
            return true;
        // The times come out of the response lists that Configure handed over under the same
        // kinds, so Collect has to run after the handset has answered.
        m_dDisableTxTime_ms = m_pFtmRfTestManager->ReadProperty16Milli(Response(Kind::TxControlOff).list);
        m_dDropRadioTime_ms = m_pFtmRfTestManager->ReadProperty19Milli(0, Response(Kind::DropRadio).list);
        m_dStopTechTime_ms = m_pFtmRfTestManager->ReadProperty19Milli(0, Response(Kind::StopTechnology).list);
        AddCmdExeTime(m_dDisableTxTime_ms, KORA_FTM_RFT_CMD_TX_OFF, KORA_SEGMENT_END_CALL);
        // The wait is not read from the handset: it is the sum Configure built up, 30.0 ms for one
        // release.
        AddCmdExeTime(m_dWaitTime_ms, KORA_FTM_RFT_CMD_WAIT, KORA_SEGMENT_END_CALL);
        AddCmdExeTime(m_dDropRadioTime_ms, KORA_FTM_RFT_CMD_DROP_RADIO, KORA_SEGMENT_END_CALL);
        AddCmdExeTime(m_dStopTechTime_ms, KORA_FTM_RFT_CMD_STOP_TECH, KORA_SEGMENT_END_CALL);
        return true;
    });
}

bool Stop::Report() {
    return Guarded("KORA_Device_Vantor_Mobile_RFDAX_SUB6_Stop::Report", [this] {
        if (m_pInputs->m_ActionCallRelease) {
            m_LogServicesHelper.Log(
                "RFDAX NR5G Stop MOB: Report: === Cached Data ====================================");
            m_LogServicesHelper.Log(
                "RFDAX NR5G Stop MOB: Report: m_Cache.FTM_RF_Stop.usFTM_EC_AddWait     = %d",
                m_Cache.FTM_RF_Stop.usFTM_EC_AddWait);
        }
        // Without the timing profile the report ends here as a success; with it, the result is
        // that of the execution-time report.
        if (!TimingProfile())
            return true;
        m_LogServicesHelper.Log("RFDAX NR5G Stop MOB: Disable Tx Time: %0.3f", m_dDisableTxTime_ms);
        m_LogServicesHelper.Log("RFDAX NR5G Stop MOB: Drop Radio Time: %0.3f", m_dDropRadioTime_ms);
        m_LogServicesHelper.Log("RFDAX NR5G Stop MOB: Wait Time: %0.3f", m_dWaitTime_ms);
        return Report_Command_Execution_Time();
    });
}

// Puts the self-test mode back to OFF in the shared inputs, so that a later step does not inherit
// it.
bool Stop::PostSequence() {
    if (m_pInputsBase != nullptr)
        m_pInputsBase->m_TxSelfTestMode = KORA_TX_SELF_TEST_MODE_OFF;
    return true;
}

// The release action is one-shot: once cleared, Configure does nothing until it is set again. The
// inputs must be present here.
bool Stop::ResetActions() {
    m_pInputs->m_ActionCallRelease = false;
    return true;
}
