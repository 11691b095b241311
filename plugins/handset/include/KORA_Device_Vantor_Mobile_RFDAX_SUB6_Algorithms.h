#pragma once
// The four handset RF algorithms of a test sequence: Init (the legacy
// frequency-offset procedure), Start (the radio brought up for the test's
// carriers), Measure (one timed segment) and Stop (the call release). Each
// Configure issues the handset's side of its segment through the session's
// FTM RF-test manager; in sequence mode the handset library queues those
// commands and sequence control runs the queue, so the responses are read in
// the algorithm's Collect, from the algorithm's own response store (on the
// heap, alive until the factory deletes the algorithm).
//
// Logging: every handset command an algorithm logs carries "[%d]", the running
// command index of the shared state. A failed command is logged through the
// log helper with code 0 and the operation goes on.
//
// Exceptions: every operation catches the handset library's CBRIX_Exception,
// logs its text with code 0 and returns false. KORA_Exception (an unknown band
// from the frequency manager, a refused recommended allocation) passes on to
// the host, which ends the step with it.
//
// Sound behaviour where the obvious reading would lose data:
//  * The internals' UL frequency in Hz keeps the full 64-bit value (4,900 MHz
//    is 4,900,000,000 Hz).
//  * Collect decodes the handset's answers (frequency error, UE maximum power,
//    power classes, receive and self-test results) whatever the timing
//    profile says; "FTM_COMMAND_TIMING_PROFILE" gates only the execution
//    times and their report.
//  * The frequency error in ppb divides by the internals' whole-MHz UL
//    frequency; when that is 0 (the carrier set-up failed) the division is
//    skipped, an error logged and the ppb value left as it was.
//  * In sequence mode the unified Tx information query's status word arrives
//    with the fetched answers, so Start judges it in Collect (the same error
//    line as in step mode, "RF Test Failed to query the Unified Tx Info at
//    [...Start::Configure, 133]"), not in Configure, where it is not there yet.
//  * The settling waits between commands (Start's and Measure's transmit
//    control, Measure's receive part, Stop's release) are queued with
//    XRAL_FTM_SEQ_ADD_WAIT only in sequence mode. Outside it the commands go
//    to the handset at once and the library refuses a queued wait, so the
//    host sleeps the same time itself (rounded up to whole ms), logs
//    "[%d] Host wait(%d micro seconds) in step mode" with the wait's suffix
//    and keeps the wait's error code at 0; no error line is written.
//
// The receive level that Measure reports is the receive response's property 4
// of each chain: its low 16 bits read as a signed value in tenths of dBm.
//
// The shared state keeps, per carrier, the FTM band number in m_CarrierSpare1
// and the transmitter-on flag in m_CarrierSpare2 (the carrier block has no
// field of its own for either).
//
// Threads: the host's thread only.

#include <cstdint>
#include <functional>
#include <memory>

#include "KORA_Algorithm_Vantor_RFDAX_SUB6_Base.h"
#include "KORA_Device_Vantor_Mobile_Algorithm_State.h"
#include "KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager.h"

// What the four RF algorithms share: the state, the manager, the response
// store and the helpers that put their log lines and carrier set-up in one
// place.
template <class Base>
class KORA_Device_Vantor_Mobile_RFDAX_SUB6_Algorithm : public Base {
  public:
    explicit KORA_Device_Vantor_Mobile_RFDAX_SUB6_Algorithm(void* session)
        : Base(session), m_Responses(MakeResponseStore()) {}

    KORA_Device_Vantor_Mobile_Algorithm_State_RFDAX_TYPE* GetState() const { return m_pState; }
    const KORA_MobileResponseStore& GetResponses() const { return *m_Responses; }
    KORA_MobileResponseStore& Responses() { return *m_Responses; }
    // The session records and the results, for tests and the reports.
    const KORA_Algorithm_Vantor_SUB6_Outputs_Mobile& GetOutputsMobile(int carrier) const {
        return this->m_OutputsMobile[carrier];
    }
    KORA_Algorithm_Vantor_SUB6_Inputs* GetInputs() const { return this->m_pInputs; }
    KORA_Algorithm_Vantor_SUB6_Internals* GetInternals() const { return this->m_pInternals; }

  protected:
    using Kind = KORA_MobileResponseKind;

    KORA_Device_Vantor_Mobile_Algorithm_State_RFDAX_TYPE* m_pState = nullptr;
    KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager* m_pFtmRfTestManager = nullptr;
    std::unique_ptr<KORA_MobileResponseStore> m_Responses;

    // Fetches (or creates) the shared state and manager and applies the
    // algorithm's resets.
    void FetchShared(KORA_MobileAlgorithmKind kind);
    // Runs an operation's body; CBRIX_Exception is logged (code 0) and gives
    // false.
    bool Guarded(const char* fn, const std::function<bool()>& body);

    XRAL_HANDLE Handle() const { return m_pState != nullptr ? m_pState->m_Handle : nullptr; }
    int NextIndex() { return m_pState != nullptr ? m_pState->m_CommandIndex++ : 0; }
    KORA_MobileResponse& Response(Kind kind) { return (*m_Responses)[kind]; }
    bool TxTrigger() const {
        return this->m_pInputsBase == nullptr || this->m_pInputsBase->m_TriggerType == 0;
    }
    bool TimingProfile() const {
        return this->m_pInputsBase != nullptr && this->m_pInputsBase->m_CommandTimingProfile;
    }
    bool UlAggregated() const { return this->m_pInputs->m_ULCAType >= 1; }
    std::uint32_t LastDlCarrier() const;

    // "RF Test Failed ... at [%s, %d]" style error, when the builder failed or
    // its word is not 0.
    void CommandError(bool ok, std::uint32_t word, const char* text, const char* fn, int line);
    // ">>> Error: ucXRAL_Status=%d at [ %s, %d ]" for a status other than 1.
    void StatusError(std::uint8_t status, const char* fn, int line);
    // An XRAL_FTM_SEQ_ADD_WAIT with its log line ("[%d] XRAL_FTM_SEQ_ADD_WAIT(%d
    // micro seconds): Status: %d" and the suffix) and error line; in step mode
    // the host's own wait (see above).
    std::uint8_t AddWait(std::int32_t us, std::uint16_t* code, const char* suffix, const char* fn, int line);
    // The same with the receive part's shorter line ("[%d]
    // XRAL_FTM_SEQ_ADD_WAIT(%d), Status=%d").
    std::uint8_t AddShortWait(std::int32_t us, std::uint16_t* code, const char* fn, int line);
    bool SequenceMode() const;

    // The carrier set-up of every carrier of the test (0 to the last downlink or
    // uplink carrier), each from its own settings; false, with nothing placed,
    // for pi/2 BPSK with CP-OFDM on carrier 0.
    bool SetupCarriers();
    // The active carrier's block into the current fields (they mirror it), so
    // that the next attribute does not write another carrier's values into it.
    void MirrorActiveCarrier();
    // Internals UL frequency (whole MHz and Hz) from carrier 0.
    void SetInternalsUlFrequency();
    // The frequency error in ppb from a measured error in Hz (see above).
    void StoreFrequencyErrorPpb(double errorHz);
    // The internals as the radio configuration's frequency-adjustment record.
    FtmFrequencyAdjustment FrequencyAdjustment() const;
};

class KORA_Device_Vantor_Mobile_RFDAX_SUB6_Init
    : public KORA_Device_Vantor_Mobile_RFDAX_SUB6_Algorithm<KORA_Algorithm_Vantor_RFDAX_SUB6_Init> {
  public:
    explicit KORA_Device_Vantor_Mobile_RFDAX_SUB6_Init(void* session);
    ~KORA_Device_Vantor_Mobile_RFDAX_SUB6_Init() override;

    bool Initialize() override;
    bool PreSequence() override;
    bool Configure() override { return true; }
    bool Execute() override { return true; }
    bool Collect() override { return true; }
    bool Process() override { return true; }
    bool Report() override;
    bool PostSequence() override { return true; }
    bool ResetActions() override { return true; }

    double m_dRRATime_ms = 0.0;
    double m_dRadioConfigTime_ms = 0.0;
    double m_dTxControlTime_ms = 0.0;
    double m_dDisableTxTime_ms = 0.0;
    double m_dDropRadioTime_ms = 0.0;
    double m_dWaitTime_ms = 0.0;
    double m_dStartTechTime_ms = 0.0;
    double m_dStopTechTime_ms = 0.0;
};

class KORA_Device_Vantor_Mobile_RFDAX_SUB6_Start
    : public KORA_Device_Vantor_Mobile_RFDAX_SUB6_Algorithm<KORA_Algorithm_Vantor_RFDAX_SUB6_Start> {
  public:
    explicit KORA_Device_Vantor_Mobile_RFDAX_SUB6_Start(void* session);
    ~KORA_Device_Vantor_Mobile_RFDAX_SUB6_Start() override;

    bool Initialize() override;
    bool Configure() override;
    bool Execute() override { return true; }
    bool Collect() override;
    bool Process() override { return true; }
    bool Report() override;
    bool ResetActions() override;

    double m_dTechStartTime_ms = 0.0;
    double m_dRRATime_ms = 0.0;
    double m_dRadioConfigTime_ms = 0.0;
    double m_dTxControlTime_ms = 0.0;
    double m_dWaitTime_ms = 0.0;
    std::uint16_t m_usFTM_EC_AddWait = 1;
    struct {
        struct {
            std::uint16_t usFTM_EC = 1;
        } TimingMarker;
    } m_Cache;
};

class KORA_Device_Vantor_Mobile_RFDAX_SUB6_Measure
    : public KORA_Device_Vantor_Mobile_RFDAX_SUB6_Algorithm<KORA_Algorithm_Vantor_RFDAX_SUB6_Measure> {
  public:
    explicit KORA_Device_Vantor_Mobile_RFDAX_SUB6_Measure(void* session);
    ~KORA_Device_Vantor_Mobile_RFDAX_SUB6_Measure() override;

    bool Initialize() override;
    bool Configure() override;
    bool Execute() override { return true; }
    bool Collect() override;
    bool Process() override { return true; }
    bool Report() override;
    bool ResetActions() override;

    struct IssuedCode {
        std::uint16_t code = 1;
        bool issued = false;
    };
    struct {
        struct {
            IssuedCode usFTM_EC_TimingMarker;
        } TimingMarker;
        struct {
            IssuedCode usFTM_EC_AddWait;
        } Timing_Begin, Timing_MidSeg, Timing_End;
        struct {
            std::uint16_t usFTM_EC_ExtraWait_TDD = 1;
            std::uint16_t usFTM_EC_AddWait = 1;
            bool issued = false;
        } RxMeasureReport;
        struct {
            double dRRATime_ms = 0.0;
            double dRadioConfig_ms = 0.0;
            double dTxContol_ms = 0.0;
            double dDisableTx_ms = 0.0;
            double dDropRadio_ms = 0.0;
            double dWaitTime_ms = 0.0;
            bool radioConfigIssued = false;
            bool txOnIssued = false;
            bool txOffIssued = false;
        } FTM_RF_Measure;
    } m_Cache;
    std::uint16_t m_usTxControlWaitCode = 1;
    double m_dRxLevelTime_ms = 0.0;
    double m_dStopTechTime_ms = 0.0;
    RadioAllocationSummary m_RadioAllocation;

  private:
    void DecodeSelfTest();
    void DecodeReceive(const KORA_MobileResponse& response, bool sensitivity, bool full);
};

class KORA_Device_Vantor_Mobile_RFDAX_SUB6_Stop
    : public KORA_Device_Vantor_Mobile_RFDAX_SUB6_Algorithm<KORA_Algorithm_Vantor_RFDAX_SUB6_Stop> {
  public:
    explicit KORA_Device_Vantor_Mobile_RFDAX_SUB6_Stop(void* session);
    ~KORA_Device_Vantor_Mobile_RFDAX_SUB6_Stop() override;

    bool Initialize() override;
    bool Configure() override;
    bool Execute() override { return true; }
    bool Collect() override;
    bool Process() override { return true; }
    bool Report() override;
    bool PostSequence() override;
    bool ResetActions() override;

    double m_dDisableTxTime_ms = 0.0;
    double m_dDropRadioTime_ms = 0.0;
    double m_dStopTechTime_ms = 0.0;
    double m_dWaitTime_ms = 0.0;
    struct {
        struct {
            std::uint16_t usFTM_EC_AddWait = 1;
        } FTM_RF_Stop;
    } m_Cache;
};
