#pragma once
// The handset side of the sequence-control algorithm. It brackets a test
// sequence on the DUT: Initialize connects (the shared state's handle),
// PreSequence puts the phone into FTM mode, asks for its RF-test capability,
// loads the calibration-path keys when a multiplexer configuration is named
// and sets the transmit self-test mode; Configure logs the phone's identity
// and, in sequence mode, switches the library's FTM queue to batch mode and
// clears it; Execute sets the sequencer time-out (id 21) and runs the queue
// (waiting for a "Tx" trigger, starting it for an "Rx" one); Collect waits for
// an "Rx" run, fetches the responses of a completed sequence and ends batch
// mode; Report writes the self-test test; Shutdown releases the handle.
//
// No failure stops an operation: each failed library call is logged
// (">>> Error: ucXRAL_Status=%d at [ %s, %d ]", code 0) and the next step runs.
// A failure of the handset itself reaches the verdict, each with an error line
// that names it (code 0):
//  * Initialize returns false when it has no connection (GetHandle logged
//    why: a port that does not open is named with its mapping and the
//    system's error);
//  * PreSequence returns false without a handle and when the phone did not
//    enter FTM mode in its ten tries;
//  * Collect returns false, and sets the device's "no data collected" byte,
//    when the sequence did not complete (the handset did not take the run or
//    did not report its end within time-out 21) or when the fetch of a
//    completed sequence's responses fails (its status line carries line 418);
//    batch mode still ends, and the Start, Measure and Stop answers are not
//    there to decode;
//  * an operation that meets the handset library's exception (an RF mode it
//    does not know) logs the exception's text and returns false; no exception
//    reaches the host.
// Every other operation returns true.
//
// Sleeps (1,000 ms between FTM-mode tries, 2,000 ms after the time-out
// warning and after a sequence that did not complete) and the ticks of the
// run time go through the platform layer (a test clock counts them).

#include <cstdint>
#include <functional>

#include "KORA_Algorithm_Vantor_SUB6_Base.h"
#include "KORA_Device_Vantor_Mobile_Algorithm_State.h"

class KORA_Device_Vantor_Mobile_SUB6_Common_SequenceControl
    : public KORA_Algorithm_Vantor_SUB6_Common_SequenceControl {
  public:
    explicit KORA_Device_Vantor_Mobile_SUB6_Common_SequenceControl(void* session);
    ~KORA_Device_Vantor_Mobile_SUB6_Common_SequenceControl() override;

    bool Initialize() override;
    bool PreSequence() override;
    bool Configure() override;
    bool Execute() override;
    bool Collect() override;
    bool Process() override;
    bool Report() override;
    bool ResetActions() override { return true; }
    bool Shutdown() override;

    struct Cache {
        struct {
            std::uint16_t usFTM_EC_ClearQueue = 0;
        } Conf;
        struct {
            std::uint16_t usFTM_EC_Execute = 0;
            std::uint8_t ucSequenceCompleted = 0;
        } Exe;
    };

    // For tests and the other handset algorithms.
    KORA_Device_Vantor_Mobile_Algorithm_State_RFDAX_TYPE* GetState() const { return m_pState; }
    const Cache& GetCache() const { return m_Cache; }
    std::uint8_t GetSelfTestStatus() const { return m_SelfTestStatus; }

  protected:
    KORA_Device_Vantor_Mobile_Algorithm_State_RFDAX_TYPE* m_pState = nullptr;
    KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager* m_pFtmRfTestManager = nullptr;
    Cache m_Cache;
    std::uint32_t m_StartTick = 0;
    std::uint32_t m_EndTick = 0;
    std::uint8_t m_SelfTestStatus = 0;
    std::uint32_t m_SequencerTimeoutMs = 0;  // time-out 21 as Execute set it

    // Runs one operation's body; the handset library's exception (and the
    // host's) is logged with its text (code 0) and makes the operation false.
    bool Guarded(const char* operation, const std::function<bool()>& body);

  private:
    void StatusError(std::uint8_t status, const char* operation, int line);
    void* Handle() const;
    void ClearSegmentIndex();
};
